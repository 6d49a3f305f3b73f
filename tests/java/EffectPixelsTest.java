// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Random;

/**
 * effectNative on ARGB_8888 bitmaps in a real JVM: every pixel of every size
 * becomes the negative gray of the word it held, opaque, and the pixel lock
 * is released.
 */
public final class EffectPixelsTest {
  private EffectPixelsTest() {}

  /** Raw pixel words (little-endian memory) and the results worked out by hand. */
  private static final int[][] KNOWN_WORDS = {
    {0xFFFFFFFF, 0xFF000000}, // white: the weights sum above 1, so level 0
    {0xFF000000, 0xFFFFFFFF}, // black
    {0x00000000, 0xFFFFFFFF}, // transparent black: alpha is not an input
    {0xFFFF0000, 0xFFB2B2B2}, // byte 2 (B) alone carries the 0.298912 weight
    {0xFF00FF00, 0xFF696969}, // byte 1 (G): 0.586611
    {0xFF0000FF, 0xFFE1E1E1}, // byte 0 (R): 0.114478
    {0xFF010101, 0xFFFDFDFD}, // 253.999999 truncates to 253
    {0xFF808080, 0xFF7E7E7E}, // 126.999872 truncates to 126
    {0xFFFEFEFE, 0xFF000000}, // 0.999746 truncates to 0
    {0xFF345678, 0xFFAFAFAF},
    {0x80123456, 0xFFD1D1D1},
  };

  /** Sizes: a single pixel, odd widths and heights, a single row and column, a larger square. */
  private static final int[][] SIZES = {{1, 1}, {1, 7}, {7, 1}, {3, 5}, {17, 9}, {255, 3}, {64, 64}, {333, 211}};

  public static void main(String[] args) {
    knownWords();
    Random random = new Random(0x6B657374L);
    for (int[] size : SIZES) {
      randomPixels(random, size[0], size[1]);
    }
    Check.finish();
  }

  private static void knownWords() {
    Bitmap bitmap = Bitmap.createBitmap(KNOWN_WORDS.length, 1, Bitmap.Config.ARGB_8888);
    ByteBuffer words = ByteBuffer.allocate(bitmap.getByteCount()).order(ByteOrder.LITTLE_ENDIAN);
    for (int[] known : KNOWN_WORDS) {
      words.putInt(known[0]);
    }
    words.flip();
    bitmap.copyPixelsFromBuffer(words);
    Effect.apply(bitmap);
    int[] after = Reference.rawWords(bitmap);
    for (int i = 0; i < KNOWN_WORDS.length; i++) {
      Check.that(after[i] == KNOWN_WORDS[i][1] && Reference.negativeGray(KNOWN_WORDS[i][0]) == KNOWN_WORDS[i][1],
          String.format("word 0x%08X -> 0x%08X (library 0x%08X, reference 0x%08X)", KNOWN_WORDS[i][0],
              KNOWN_WORDS[i][1], after[i], Reference.negativeGray(KNOWN_WORDS[i][0])));
    }
  }

  private static void randomPixels(Random random, int width, int height) {
    Bitmap bitmap = Reference.randomBitmap(random, width, height);
    int[] before = Reference.rawWords(bitmap);
    Effect.apply(bitmap);
    Reference.matchesNegativeGray(before, bitmap, width + "x" + height + " random pixels");
  }
}

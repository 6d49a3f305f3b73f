// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.util.Random;

/**
 * What the README tells a caller, shown in a JVM: an immutable bitmap is
 * rewritten all the same, and colours are graded as the bitmap stores them,
 * premultiplied by alpha.
 */
public final class CallerContractTest {
  private CallerContractTest() {}

  /** A colour as the app sets it (ARGB, not premultiplied), and getPixel's answer afterwards. */
  private static final int[][] COLOURS = {
    {0xFFFFFFFF, 0xFF000000}, // opaque white: level 0
    {0x80FFFFFF, 0xFF7E7E7E}, // half-transparent white is stored as 128 gray: level 126
    {0x80000000, 0xFFFFFFFF}, // half-transparent black: level 255, like opaque black
    {0x00FFFFFF, 0xFFFFFFFF}, // fully transparent pixels store 0 and become opaque white
    {0x00FF0000, 0xFFFFFFFF},
    {0x00000000, 0xFFFFFFFF},
  };

  public static void main(String[] args) {
    immutableBitmapIsRewritten();
    premultipliedColoursAreGradedAsStored();
    Check.finish();
  }

  private static void immutableBitmapIsRewritten() {
    Bitmap source = Reference.randomBitmap(new Random(8), 9, 4);
    int[] colors = new int[9 * 4];
    source.getPixels(colors, 0, 9, 0, 0, 9, 4);
    Bitmap immutable = Bitmap.createBitmap(colors, 9, 4, Bitmap.Config.ARGB_8888);
    Check.that(!immutable.isMutable(), "a bitmap made from colours is immutable");
    int[] before = Reference.rawWords(immutable);
    Effect.apply(immutable);
    Reference.matchesNegativeGray(before, immutable, "immutable bitmap");
  }

  private static void premultipliedColoursAreGradedAsStored() {
    Bitmap bitmap = Bitmap.createBitmap(COLOURS.length, 1, Bitmap.Config.ARGB_8888);
    for (int i = 0; i < COLOURS.length; i++) {
      bitmap.setPixel(i, 0, COLOURS[i][0]);
    }
    Effect.apply(bitmap);
    for (int i = 0; i < COLOURS.length; i++) {
      int got = bitmap.getPixel(i, 0);
      Check.that(got == COLOURS[i][1],
          String.format("colour 0x%08X becomes 0x%08X (got 0x%08X)", COLOURS[i][0], COLOURS[i][1], got));
    }
  }
}

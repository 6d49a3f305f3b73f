// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Random;

/** The negative gray computed here in Java, and raw access to bitmap memory. */
final class Reference {
  private Reference() {}

  /**
   * The expected result for one pixel word as native code reads it (the four
   * bytes of a pixel, little-endian). Java doubles round every operation, and
   * the int cast truncates toward zero.
   */
  static int negativeGray(int word) {
    int high = (word >>> 16) & 0xFF; // byte 2 in memory: B of an ARGB_8888 pixel
    int middle = (word >>> 8) & 0xFF; // byte 1: G
    int low = word & 0xFF; // byte 0: R
    double s = high * 0.298912;
    s = s + middle * 0.586611;
    s = s + low * 0.114478;
    int level = (int) (255.0 - s);
    return 0xFF000000 | level << 16 | level << 8 | level;
  }

  /** The bitmap's pixel memory, byte for byte. */
  static byte[] rawBytes(Bitmap bitmap) {
    ByteBuffer buffer = ByteBuffer.allocate(bitmap.getByteCount());
    bitmap.copyPixelsToBuffer(buffer);
    return buffer.array();
  }

  /** The bitmap's pixel memory as the 32-bit words native code sees. */
  static int[] rawWords(Bitmap bitmap) {
    ByteBuffer buffer = ByteBuffer.wrap(rawBytes(bitmap)).order(ByteOrder.LITTLE_ENDIAN);
    int[] words = new int[buffer.remaining() / 4];
    buffer.asIntBuffer().get(words);
    return words;
  }

  /** A mutable ARGB_8888 bitmap of random colours; every fourth pixel gets a random alpha, the rest are opaque. */
  static Bitmap randomBitmap(Random random, int width, int height) {
    int[] colors = new int[width * height];
    for (int i = 0; i < colors.length; i++) {
      int alpha = i % 4 == 3 ? random.nextInt(256) : 0xFF;
      colors[i] = alpha << 24 | (random.nextInt() & 0xFFFFFF);
    }
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    bitmap.setPixels(colors, 0, width, 0, 0, width, height);
    return bitmap;
  }

  /**
   * Checks every pixel of a converted bitmap against the words it held before;
   * reports the first mismatch. Returns true when all match.
   */
  static boolean matchesNegativeGray(int[] before, Bitmap after, String what) {
    int[] words = rawWords(after);
    if (!Check.equal(before.length, words.length, what + ": pixel count")) {
      return false;
    }
    int mismatches = 0;
    int first = -1;
    int opaque = 0;
    for (int i = 0; i < words.length; i++) {
      if (words[i] != negativeGray(before[i])) {
        if (first < 0) {
          first = i;
        }
        mismatches++;
      }
      if (words[i] >>> 24 == 0xFF) {
        opaque++;
      }
    }
    boolean exact = Check.that(mismatches == 0, what + ": every pixel is the negative gray of its word"
        + (mismatches == 0 ? "" : String.format(" (%d wrong, first at %d: 0x%08X -> 0x%08X, expected 0x%08X)",
            mismatches, first, before[first], words[first], negativeGray(before[first]))));
    boolean alpha = Check.equal(words.length, opaque, what + ": every pixel has alpha 255");
    boolean unlocked = Check.that(!after.isLocked(), what + ": the bitmap is unlocked afterwards");
    return exact && alpha && unlocked;
  }
}

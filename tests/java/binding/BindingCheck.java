// SPDX-License-Identifier: Apache-2.0
import android.graphics.Bitmap;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * Loads a KestruneActivity class by name, calls its native effectNative on a
 * small ARGB_8888 bitmap and checks the pixels: proof that the library's
 * exported symbol is the one the JVM looks up for that class.
 *
 * <p>usage: BindingCheck CLASS_NAME
 */
public final class BindingCheck {
  /** Pixel words (little-endian memory) and their negative gray. */
  private static final int[][] WORDS = {
    {0xFFFFFFFF, 0xFF000000},
    {0xFF000000, 0xFFFFFFFF},
    {0xFF345678, 0xFFAFAFAF},
    {0x80123456, 0xFFD1D1D1},
    {0xFFFF0000, 0xFFB2B2B2},
    {0xFF0000FF, 0xFFE1E1E1},
  };

  private BindingCheck() {}

  public static void main(String[] args) throws ReflectiveOperationException {
    Class<?> activityClass;
    try {
      activityClass = Class.forName(args[0]);
    } catch (UnsatisfiedLinkError e) {
      fail("libkestrune.so did not load: " + e.getMessage());
      return;
    }
    Method effectNative = activityClass.getMethod("effectNative", Bitmap.class);
    Object activity = activityClass.getDeclaredConstructor().newInstance();

    Bitmap bitmap = Bitmap.createBitmap(WORDS.length / 2, 2, Bitmap.Config.ARGB_8888);
    ByteBuffer words = ByteBuffer.allocate(bitmap.getByteCount()).order(ByteOrder.LITTLE_ENDIAN);
    for (int[] word : WORDS) {
      words.putInt(word[0]);
    }
    words.flip();
    bitmap.copyPixelsFromBuffer(words);

    try {
      effectNative.invoke(activity, bitmap);
    } catch (InvocationTargetException e) {
      if (!(e.getCause() instanceof UnsatisfiedLinkError)) {
        throw e;
      }
      fail(args[0] + ".effectNative did not bind: " + e.getCause().getMessage());
    }

    ByteBuffer after = ByteBuffer.allocate(bitmap.getByteCount()).order(ByteOrder.LITTLE_ENDIAN);
    bitmap.copyPixelsToBuffer(after);
    after.flip();
    int failed = 0;
    for (int[] word : WORDS) {
      int got = after.getInt();
      if (got != word[1]) {
        failed++;
        System.out.println(String.format("FAIL 0x%08X became 0x%08X, expected 0x%08X", word[0], got, word[1]));
      }
    }
    if (failed == 0) {
      System.out.println("PASS " + args[0] + ".effectNative bound and converted every pixel");
    }
    System.out.println((failed == 0 ? 1 : 0) + " passed, " + (failed == 0 ? 0 : 1) + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }

  private static void fail(String why) {
    System.out.println("FAIL " + why);
    System.out.println("0 passed, 1 failed");
    System.exit(1);
  }
}

// SPDX-License-Identifier: Apache-2.0
package android.graphics;

import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * Host stand-in for the platform's bitmap class: the part of its API that an
 * app uses around a native effect, over pixel memory laid out as a device lays
 * it out. ARGB_8888 is four bytes per pixel in the order R, G, B, A with colour
 * premultiplied by alpha; RGB_565 is one little-endian 16-bit word per pixel;
 * ALPHA_8 is one byte per pixel. Rows are packed (stride = bytes per pixel x
 * width). The host libjnigraphics reads the fields below directly.
 *
 * <p>As on a device, a bitmap made from colours is immutable, setPixel and
 * setPixels refuse an immutable bitmap, and nothing stops native code that
 * locks the pixels from rewriting it.
 */
public final class Bitmap {
  /** Pixel configurations, with the native format code each one reports. */
  public enum Config {
    ALPHA_8(1, 8),
    RGB_565(2, 4),
    ARGB_8888(4, 1),
    /** GPU-only pixels: described like ARGB_8888 but never lockable. */
    HARDWARE(4, 1);

    final int bytesPerPixel;
    final int nativeFormat;

    Config(int bytesPerPixel, int nativeFormat) {
      this.bytesPerPixel = bytesPerPixel;
      this.nativeFormat = nativeFormat;
    }
  }

  /** Flag the platform reports for a bitmap whose pixels live on the GPU. */
  static final int FLAG_IS_HARDWARE = 1 << 31;

  // Read by the host libjnigraphics through JNI.
  private final int mWidth;
  private final int mHeight;
  private final int mRowBytes;
  private final int mFormat;
  private final int mFlags;
  private final ByteBuffer mBuffer;
  private final Config mConfig;
  private final boolean mMutable;
  private boolean mRecycled;
  private int mLockCount;

  private Bitmap(int width, int height, Config config, boolean isMutable) {
    if (width <= 0 || height <= 0) {
      throw new IllegalArgumentException("width and height must be > 0");
    }
    mWidth = width;
    mHeight = height;
    mConfig = config;
    mMutable = isMutable && config != Config.HARDWARE;
    mRowBytes = Math.multiplyExact(width, config.bytesPerPixel);
    mFormat = config.nativeFormat;
    mFlags = config == Config.HARDWARE ? FLAG_IS_HARDWARE : 0;
    mBuffer = ByteBuffer.allocateDirect(Math.multiplyExact(mRowBytes, height)).order(ByteOrder.LITTLE_ENDIAN);
  }

  /** A mutable bitmap, every pixel transparent black. */
  public static Bitmap createBitmap(int width, int height, Config config) {
    if (config == Config.HARDWARE) {
      throw new IllegalArgumentException("HARDWARE bitmaps cannot be created with pixels");
    }
    return new Bitmap(width, height, config, true);
  }

  /** An immutable bitmap holding the given non-premultiplied ARGB colours. */
  public static Bitmap createBitmap(int[] colors, int width, int height, Config config) {
    if (config == Config.HARDWARE) {
      throw new IllegalArgumentException("HARDWARE bitmaps cannot be created with pixels");
    }
    Bitmap bitmap = new Bitmap(width, height, config, false);
    bitmap.writePixels(colors, 0, width, 0, 0, width, height);
    return bitmap;
  }

  /** A copy in another configuration; a HARDWARE copy keeps its pixels out of reach. */
  public Bitmap copy(Config config, boolean isMutable) {
    checkNotRecycled();
    Bitmap copy = new Bitmap(mWidth, mHeight, config, isMutable);
    int[] colors = new int[mWidth * mHeight];
    getPixels(colors, 0, mWidth, 0, 0, mWidth, mHeight);
    copy.writePixels(colors, 0, mWidth, 0, 0, mWidth, mHeight);
    return copy;
  }

  public int getWidth() {
    return mWidth;
  }

  public int getHeight() {
    return mHeight;
  }

  public Config getConfig() {
    return mConfig;
  }

  public int getRowBytes() {
    return mRowBytes;
  }

  public int getByteCount() {
    return mRowBytes * mHeight;
  }

  public boolean isMutable() {
    return mMutable;
  }

  public boolean isRecycled() {
    return mRecycled;
  }

  /** Frees the pixels as far as the native side is concerned: locking fails from now on. */
  public void recycle() {
    mRecycled = true;
  }

  /** Host-only: whether native code holds the pixel lock right now. */
  public synchronized boolean isLocked() {
    return mLockCount > 0;
  }

  /** The colour at (x, y) as a non-premultiplied ARGB int. */
  public int getPixel(int x, int y) {
    checkNotRecycled();
    checkPoint(x, y);
    int offset = y * mRowBytes + x * mConfig.bytesPerPixel;
    switch (mConfig) {
      case ALPHA_8:
        return (mBuffer.get(offset) & 0xFF) << 24;
      case RGB_565: {
        int v = mBuffer.getShort(offset) & 0xFFFF;
        int r = (v >> 11) & 0x1F;
        int g = (v >> 5) & 0x3F;
        int b = v & 0x1F;
        return 0xFF000000 | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
      }
      default: {
        int r = mBuffer.get(offset) & 0xFF;
        int g = mBuffer.get(offset + 1) & 0xFF;
        int b = mBuffer.get(offset + 2) & 0xFF;
        int a = mBuffer.get(offset + 3) & 0xFF;
        return (a << 24) | (unpremultiply(r, a) << 16) | (unpremultiply(g, a) << 8) | unpremultiply(b, a);
      }
    }
  }

  public void getPixels(int[] pixels, int offset, int stride, int x, int y, int width, int height) {
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        pixels[offset + row * stride + col] = getPixel(x + col, y + row);
      }
    }
  }

  public void setPixel(int x, int y, int color) {
    checkMutable();
    checkPoint(x, y);
    writePixel(x, y, color);
  }

  public void setPixels(int[] pixels, int offset, int stride, int x, int y, int width, int height) {
    checkMutable();
    writePixels(pixels, offset, stride, x, y, width, height);
  }

  /** Copies the raw pixel memory, exactly as native code sees it. */
  public void copyPixelsToBuffer(Buffer dst) {
    checkNotRecycled();
    ByteBuffer src = mBuffer.duplicate();
    src.clear();
    ((ByteBuffer) dst).put(src);
  }

  /** Overwrites the raw pixel memory; like the platform's, it does not ask whether the bitmap is mutable. */
  public void copyPixelsFromBuffer(Buffer src) {
    checkNotRecycled();
    checkNotHardware();
    ByteBuffer dst = mBuffer.duplicate();
    dst.clear();
    dst.put((ByteBuffer) src);
  }

  // The pixel lock, taken and released by the host libjnigraphics. Results
  // are the native bitmap library's status codes.
  private synchronized int lockForNative() {
    if (mRecycled) {
      return -3; // ANDROID_BITMAP_RESULT_ALLOCATION_FAILED
    }
    if (mConfig == Config.HARDWARE) {
      return -1; // ANDROID_BITMAP_RESULT_BAD_PARAMETER
    }
    mLockCount++;
    return 0;
  }

  private synchronized int unlockForNative() {
    if (mLockCount == 0) {
      return -1;
    }
    mLockCount--;
    return 0;
  }

  private void writePixels(int[] pixels, int offset, int stride, int x, int y, int width, int height) {
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        checkPoint(x + col, y + row);
        writePixel(x + col, y + row, pixels[offset + row * stride + col]);
      }
    }
  }

  private void writePixel(int x, int y, int color) {
    int offset = y * mRowBytes + x * mConfig.bytesPerPixel;
    int a = color >>> 24;
    int r = (color >> 16) & 0xFF;
    int g = (color >> 8) & 0xFF;
    int b = color & 0xFF;
    switch (mConfig) {
      case ALPHA_8:
        mBuffer.put(offset, (byte) a);
        break;
      case RGB_565:
        mBuffer.putShort(offset, (short) ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
        break;
      default:
        mBuffer.put(offset, (byte) premultiply(r, a));
        mBuffer.put(offset + 1, (byte) premultiply(g, a));
        mBuffer.put(offset + 2, (byte) premultiply(b, a));
        mBuffer.put(offset + 3, (byte) a);
    }
  }

  private static int premultiply(int c, int a) {
    return (c * a + 127) / 255;
  }

  private static int unpremultiply(int c, int a) {
    return a == 0 ? 0 : Math.min(255, (c * 255 + a / 2) / a);
  }

  private void checkPoint(int x, int y) {
    if (x < 0 || x >= mWidth || y < 0 || y >= mHeight) {
      throw new IllegalArgumentException("(" + x + ", " + y + ") is outside the bitmap");
    }
  }

  private void checkNotRecycled() {
    if (mRecycled) {
      throw new IllegalStateException("Can't call this on a recycled bitmap");
    }
  }

  private void checkNotHardware() {
    if (mConfig == Config.HARDWARE) {
      throw new IllegalStateException("HARDWARE bitmaps are immutable");
    }
  }

  private void checkMutable() {
    checkNotRecycled();
    checkNotHardware();
    if (!mMutable) {
      throw new IllegalStateException("Bitmap is immutable");
    }
  }
}

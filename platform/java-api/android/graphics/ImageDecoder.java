// SPDX-License-Identifier: Apache-2.0
package android.graphics;

import java.io.File;
import java.io.IOException;

/** Compile-time stand-in: the signatures of android.graphics.ImageDecoder that the README's snippets use. */
public final class ImageDecoder {
  public static final int ALLOCATOR_DEFAULT = 0;
  public static final int ALLOCATOR_SOFTWARE = 1;
  public static final int ALLOCATOR_SHARED_MEMORY = 2;
  public static final int ALLOCATOR_HARDWARE = 3;

  private ImageDecoder() {}

  public abstract static class Source {
    private Source() {}
  }

  public static class ImageInfo {
    private ImageInfo() {}
  }

  public interface OnHeaderDecodedListener {
    void onHeaderDecoded(ImageDecoder decoder, ImageInfo info, Source source);
  }

  public static Source createSource(File file) {
    throw new UnsupportedOperationException("compile-time stand-in");
  }

  public static Bitmap decodeBitmap(Source src, OnHeaderDecodedListener listener) throws IOException {
    throw new UnsupportedOperationException("compile-time stand-in");
  }

  public void setAllocator(int allocator) {
    throw new UnsupportedOperationException("compile-time stand-in");
  }

  public void setMutableRequired(boolean mutable) {
    throw new UnsupportedOperationException("compile-time stand-in");
  }
}

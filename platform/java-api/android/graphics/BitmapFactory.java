// SPDX-License-Identifier: Apache-2.0
package android.graphics;

/** Compile-time stand-in: the signatures of android.graphics.BitmapFactory that the README's snippets use. */
public class BitmapFactory {
  public static class Options {
    public Bitmap.Config inPreferredConfig = Bitmap.Config.ARGB_8888;
    public boolean inMutable;
  }

  public static Bitmap decodeFile(String pathName, Options opts) {
    throw new UnsupportedOperationException("compile-time stand-in");
  }
}

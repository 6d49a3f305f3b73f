// SPDX-License-Identifier: Apache-2.0
package android.widget;

import android.graphics.Bitmap;
import android.view.View;

/** Compile-time stand-in: the signatures of android.widget.ImageView that the README's snippets call. */
public class ImageView extends View {
  public void setImageBitmap(Bitmap bm) {
    throw new UnsupportedOperationException("compile-time stand-in");
  }
}

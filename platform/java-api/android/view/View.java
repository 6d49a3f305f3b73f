// SPDX-License-Identifier: Apache-2.0
package android.view;

/** Compile-time stand-in: the signatures of android.view.View that the README's snippets call. */
public class View {
  public boolean post(Runnable action) {
    throw new UnsupportedOperationException("compile-time stand-in");
  }

  public void invalidate() {
    throw new UnsupportedOperationException("compile-time stand-in");
  }
}

// SPDX-License-Identifier: Apache-2.0
package android.app;

/** Compile-time stand-in: what the README's snippets use of android.app.Activity. */
public class Activity {
  public Activity() {}
}

// SPDX-License-Identifier: Apache-2.0
package androidx.appcompat.app;

import android.app.Activity;

/** Compile-time stand-in: an Activity subclass, as the README's Kotlin snippet extends it. */
public class AppCompatActivity extends Activity {
  public AppCompatActivity() {}
}

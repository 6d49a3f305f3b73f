// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

/** A tiny assertion helper: prints every check and exits non-zero if any failed. */
final class Check {
  private static int passed;
  private static int failed;

  private Check() {}

  static synchronized boolean that(boolean condition, String what) {
    if (condition) {
      passed++;
      System.out.println("PASS " + what);
    } else {
      failed++;
      System.out.println("FAIL " + what);
    }
    return condition;
  }

  static boolean equal(long expected, long actual, String what) {
    return that(expected == actual, what + (expected == actual ? "" : " (expected " + expected + ", got " + actual + ")"));
  }

  static synchronized int failures() {
    return failed;
  }

  /** Prints the tally and ends the program with its verdict. */
  static synchronized void finish() {
    System.out.println(passed + " passed, " + failed + " failed");
    System.out.flush();
    System.exit(failed == 0 && passed > 0 ? 0 : 1);
  }
}

// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.util.Random;
import java.util.concurrent.CyclicBarrier;

/** Eight threads convert eight different bitmaps at the same time; each result is exact. */
public final class ConcurrentEffectTest {
  private static final int THREADS = 8;
  private static final int ROUNDS = 4;

  private ConcurrentEffectTest() {}

  public static void main(String[] args) throws InterruptedException {
    CyclicBarrier start = new CyclicBarrier(THREADS);
    Thread[] threads = new Thread[THREADS];
    Throwable[] errors = new Throwable[THREADS];
    for (int t = 0; t < THREADS; t++) {
      final int index = t;
      threads[t] = new Thread(() -> {
        try {
          Random random = new Random(1000 + index);
          // Different sizes, so a mix-up between bitmaps shows as wrong pixels.
          int width = 301 + 2 * index;
          int height = 257 + index;
          for (int round = 0; round < ROUNDS; round++) {
            Bitmap bitmap = Reference.randomBitmap(random, width, height);
            int[] before = Reference.rawWords(bitmap);
            start.await();
            Effect.apply(bitmap);
            Reference.matchesNegativeGray(before, bitmap,
                "thread " + index + " round " + round + " (" + width + "x" + height + ")");
          }
        } catch (Throwable e) {
          errors[index] = e;
        }
      });
      threads[t].start();
    }
    for (int t = 0; t < THREADS; t++) {
      threads[t].join();
      Check.that(errors[t] == null, "thread " + t + " finished" + (errors[t] == null ? "" : ": " + errors[t]));
    }
    Check.finish();
  }
}

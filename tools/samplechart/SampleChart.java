// SPDX-License-Identifier: Apache-2.0
package kestrune.samplechart;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import javax.imageio.ImageIO;

/**
 * Draws the sample colour chart: a hue gradient, a gray gradient and patches
 * of the colours where the effect's arithmetic has its edges. Integer
 * arithmetic only, so the file is the same on every machine.
 */
public final class SampleChart {
  static final int WIDTH = 256;
  static final int HEIGHT = 160;
  static final int BAND_HEIGHT = 32;
  static final int PATCH_ROWS = 2;
  static final int PATCHES_PER_ROW = 5;

  /** Black, white, the primaries, near-black, middle and near-white gray, a mixed colour, half alpha. */
  static final int[] PATCHES = {
    0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
    0xFF010101, 0xFF808080, 0xFFFEFEFE, 0xFF345678, 0x80FF8000,
  };

  private SampleChart() {}

  public static void main(String[] args) throws IOException {
    if (args.length != 1) {
      System.err.println("usage: SampleChart OUTPUT.png");
      System.exit(2);
    }
    if (!ImageIO.write(draw(), "png", new File(args[0]))) {
      throw new IOException("no PNG writer");
    }
  }

  static BufferedImage draw() {
    BufferedImage image = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_ARGB);
    for (int x = 0; x < WIDTH; x++) {
      int hue = hueColor(x * 1536 / WIDTH);
      int gray = 0xFF000000 | x * 0x010101;
      for (int y = 0; y < BAND_HEIGHT; y++) {
        image.setRGB(x, y, hue);
        image.setRGB(x, BAND_HEIGHT + y, gray);
      }
    }
    int top = 2 * BAND_HEIGHT;
    int patchHeight = (HEIGHT - top) / PATCH_ROWS;
    for (int i = 0; i < PATCHES.length; i++) {
      int row = i / PATCHES_PER_ROW;
      int column = i % PATCHES_PER_ROW;
      int x0 = column * WIDTH / PATCHES_PER_ROW;
      int x1 = (column + 1) * WIDTH / PATCHES_PER_ROW;
      for (int y = top + row * patchHeight; y < top + (row + 1) * patchHeight; y++) {
        for (int x = x0; x < x1; x++) {
          image.setRGB(x, y, PATCHES[i]);
        }
      }
    }
    return image;
  }

  /** Fully saturated colour at position 0..1535 around the hue circle (256 steps per sixth). */
  static int hueColor(int position) {
    int sixth = position / 256;
    int up = position % 256;
    int down = 255 - up;
    int r, g, b;
    switch (sixth) {
      case 0: r = 255; g = up; b = 0; break;
      case 1: r = down; g = 255; b = 0; break;
      case 2: r = 0; g = 255; b = up; break;
      case 3: r = 0; g = down; b = 255; break;
      case 4: r = up; g = 0; b = 255; break;
      default: r = 255; g = 0; b = down; break;
    }
    return 0xFF000000 | r << 16 | g << 8 | b;
  }
}

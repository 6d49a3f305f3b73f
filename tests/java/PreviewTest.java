// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.awt.image.BufferedImage;
import java.awt.color.ColorSpace;
import java.awt.color.ICC_Profile;
import java.awt.image.DataBuffer;
import java.awt.image.IndexColorModel;
import java.awt.image.PixelInterleavedSampleModel;
import java.awt.image.Raster;
import java.awt.image.WritableRaster;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.CRC32;
import java.util.zip.Deflater;
import java.util.zip.DeflaterOutputStream;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;

/**
 * The kestrune-preview launcher as a user runs it: the sample chart comes out
 * as its exact negative gray; every kind of PNG and JPEG gives the formula's
 * levels of the colours a phone decodes from it; the output's format follows
 * its name; and failed runs say why, exit non-zero and leave any existing
 * output alone.
 *
 * <p>usage: PreviewTest LAUNCHER CHART.png
 */
public final class PreviewTest {
  private static final byte[] KEPT = "an earlier output\n".getBytes(StandardCharsets.US_ASCII);

  private PreviewTest() {}

  static final class Run {
    int status;
    String stdout;
    String stderr;
  }

  public static void main(String[] args) throws Exception {
    Path launcher = Paths.get(args[0]);
    Path chart = Paths.get(args[1]);
    Path work = Files.createTempDirectory("kestrune-preview-test");
    try {
      convertsChart(launcher, chart, work);
      convertsJpeg(launcher, chart, work);
      decodesAsAPhone(launcher, work);
      writesJpeg(launcher, work);
      ignoresColourProfiles(launcher, work);
      exifOrientation(launcher, work);
      damagedFiles(launcher, chart, work);
      outputIsInput(launcher, chart, work);
      relativePaths(launcher, chart, work);
      heapTooSmall(launcher, work);
      failures(launcher, chart, work);
    } finally {
      try (Stream<Path> paths = Files.walk(work)) {
        for (Path path : paths.sorted(Comparator.reverseOrder()).collect(Collectors.toList())) {
          Files.delete(path);
        }
      }
    }
    Check.finish();
  }

  private static void convertsChart(Path launcher, Path chart, Path work) throws Exception {
    Path output = work.resolve("chart-negative-gray.png");
    Files.write(output, KEPT); // an existing output is replaced on success
    Run run = run(launcher, chart.toString(), output.toString());
    Check.equal(0, run.status, "chart: exit status 0" + (run.status == 0 ? "" : ", stderr: " + run.stderr));
    Check.that(run.stderr.isEmpty(), "chart: nothing on stderr" + (run.stderr.isEmpty() ? "" : ": " + run.stderr));
    BufferedImage in = ImageIO.read(chart.toFile());
    BufferedImage out = Files.exists(output) ? ImageIO.read(output.toFile()) : null;
    if (!Check.that(out != null, "chart: the output is a PNG")) {
      return;
    }
    int width = in.getWidth();
    int height = in.getHeight();
    Check.that(out.getWidth() == width && out.getHeight() == height,
        "chart: the output is " + width + "x" + height + " (got " + out.getWidth() + "x" + out.getHeight() + ")");

    // What the library sees: the chart in an ARGB_8888 bitmap, premultiplied.
    int[] words = Reference.rawWords(
        Bitmap.createBitmap(in.getRGB(0, 0, width, height, null, 0, width), width, height, Bitmap.Config.ARGB_8888));
    int notGray = 0;
    int notOpaque = 0;
    int wrong = 0;
    for (int y = 0; y < Math.min(height, out.getHeight()); y++) {
      for (int x = 0; x < Math.min(width, out.getWidth()); x++) {
        int color = out.getRGB(x, y);
        int r = (color >> 16) & 0xFF;
        int g = (color >> 8) & 0xFF;
        int b = color & 0xFF;
        notGray += r == g && g == b ? 0 : 1;
        notOpaque += color >>> 24 == 0xFF ? 0 : 1;
        wrong += color == Reference.negativeGray(words[y * width + x]) ? 0 : 1;
      }
    }
    Check.equal(0, notGray, "chart: pixels that are not gray");
    Check.equal(0, notOpaque, "chart: pixels that are not opaque");
    Check.equal(0, wrong, "chart: pixels that differ from the negative gray of the chart");
    Check.equal(0, leftovers(work).size(), "chart: no temporary file left " + leftovers(work));
  }

  private static void convertsJpeg(Path launcher, Path chart, Path work) throws Exception {
    BufferedImage png = ImageIO.read(chart.toFile());
    BufferedImage rgb = new BufferedImage(png.getWidth(), png.getHeight(), BufferedImage.TYPE_INT_RGB);
    rgb.getGraphics().drawImage(png, 0, 0, null);
    Path jpeg = work.resolve("chart.jpg");
    Check.that(ImageIO.write(rgb, "jpeg", jpeg.toFile()), "jpeg: test input written");
    Path output = work.resolve("chart-jpeg.png");
    Run run = run(launcher, jpeg.toString(), output.toString());
    Check.equal(0, run.status, "jpeg: exit status 0" + (run.status == 0 ? "" : ", stderr: " + run.stderr));
    BufferedImage out = Files.exists(output) ? ImageIO.read(output.toFile()) : null;
    if (!Check.that(out != null, "jpeg: the output is a PNG")) {
      return;
    }
    int notGrayOrOpaque = 0;
    for (int y = 0; y < out.getHeight(); y++) {
      for (int x = 0; x < out.getWidth(); x++) {
        int color = out.getRGB(x, y);
        notGrayOrOpaque += color == (0xFF000000 | (color & 0xFF) * 0x010101) ? 0 : 1;
      }
    }
    Check.that(out.getWidth() == rgb.getWidth() && out.getHeight() == rgb.getHeight(), "jpeg: same size");
    Check.equal(0, notGrayOrOpaque, "jpeg: pixels that are not opaque gray");
  }

  // --- Every kind of image, decoded as a phone decodes it --------------------------------

  /** A fixture: its file's bytes and the premultiplied R, G, B, A bytes a phone decodes for each pixel. */
  static final class Kind {
    final String name;
    final byte[] file;
    final int width;
    final int[] decoded;

    Kind(String name, byte[] file, int width, int... decoded) {
      this.name = name;
      this.file = file;
      this.width = width;
      this.decoded = decoded;
    }
  }

  private static void decodesAsAPhone(Path launcher, Path work) throws Exception {
    // Android's decoder: gray is red, green and blue alike; 16-bit gray keeps
    // its high byte (libpng's strip), 16-bit colour is rounded (Skia's
    // colour transform: 0xFF00 is 254, not 255); 1, 2 and 4-bit samples
    // repeat their bits; colour is premultiplied by alpha, rounded.
    byte[] palette = {(byte) 255, 0, 0, 0, (byte) 255, 0, 0, 0, (byte) 255, (byte) 128, (byte) 128, (byte) 128};
    byte[] paletteAlpha = {(byte) 255, (byte) 128, 0};
    int[] paletteDecoded = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 128, 128, 128, 255};
    int[] colour = jpegDecoded(200, 100, 50);
    Kind[] kinds = {
      new Kind("gray 8-bit", png(4, 1, 0, 8, new int[] {0, 1, 128, 255}, null, null), 4,
          0, 0, 0, 255, 1, 1, 1, 255, 128, 128, 128, 255, 255, 255, 255, 255),
      new Kind("gray 16-bit", png(4, 1, 0, 16, new int[] {0x00FF, 0x8000, 0x80FF, 0xFFFF}, null, null), 4,
          0, 0, 0, 255, 128, 128, 128, 255, 128, 128, 128, 255, 255, 255, 255, 255),
      new Kind("gray 2-bit", png(4, 1, 0, 2, new int[] {0, 1, 2, 3}, null, null), 4,
          0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255),
      new Kind("gray and alpha 8-bit", png(4, 1, 4, 8, new int[] {255, 128, 128, 255, 200, 0, 77, 51}, null, null), 4,
          128, 128, 128, 128, 128, 128, 128, 255, 0, 0, 0, 0, 15, 15, 15, 51),
      new Kind("gray and alpha 16-bit", png(2, 1, 4, 16, new int[] {0xFFFF, 0x8000, 0x80FF, 0xFFFF}, null, null), 2,
          128, 128, 128, 128, 128, 128, 128, 255),
      new Kind("palette 8-bit with transparency", png(4, 1, 3, 8, new int[] {0, 1, 2, 3}, palette, paletteAlpha), 4,
          paletteDecoded),
      new Kind("palette 2-bit with transparency", png(4, 1, 3, 2, new int[] {0, 1, 2, 3}, palette, paletteAlpha), 4,
          paletteDecoded),
      new Kind("RGB 8-bit", png(3, 1, 2, 8, new int[] {255, 0, 0, 0, 0, 255, 12, 34, 56}, null, null), 3,
          255, 0, 0, 255, 0, 0, 255, 255, 12, 34, 56, 255),
      new Kind("RGBA 8-bit", png(3, 1, 6, 8, new int[] {255, 255, 255, 128, 10, 200, 30, 255, 90, 90, 90, 0}, null,
          null), 3, 128, 128, 128, 128, 10, 200, 30, 255, 0, 0, 0, 0),
      new Kind("RGB 16-bit", png(2, 1, 2, 16, new int[] {0x00FF, 0xFF00, 0x8000, 0xFFFF, 0, 0}, null, null), 2,
          1, 254, 128, 255, 255, 0, 0, 255),
      new Kind("RGBA 16-bit", png(2, 1, 6, 16, new int[] {0xFFFF, 0, 0x8000, 0x8000, 0, 0xFFFF, 0, 0xFFFF}, null,
          null), 2, 128, 0, 64, 128, 0, 255, 0, 255),
      // Flat 8x8 (gray) and 16x16 (colour, chroma halved) blocks at quality
      // 1: every decoder gives back exactly the samples the encoder wrote,
      // but for the two columns where upsampling blends the blocks' chroma
      // (left out: alpha -1).
      new Kind("gray JPEG", jpeg(grayBlocks(128, 30), 1.0f), 16, blocks(16, 8, 8,
          new int[] {128, 128, 128, 255}, new int[] {30, 30, 30, 255})),
      new Kind("colour JPEG", jpeg(colourBlocks(0x808080, 0xC86432), 1.0f), 32, blended(blocks(32, 16, 16,
          new int[] {128, 128, 128, 255}, colour), 32, 15, 16)),
      // Its Huffman tables before the frame header, as other encoders put
      // them: a table segment is not the frame.
      new Kind("colour JPEG, tables before the frame", tablesBeforeFrame(jpeg(colourBlocks(0x808080, 0xC86432),
          1.0f)), 32, blended(blocks(32, 16, 16, new int[] {128, 128, 128, 255}, colour), 32, 15, 16)),
      // Premultiplying 10 by 13 rounds to 1 and truncates to 0: levels 253 and 255.
      new Kind("RGBA 8-bit, premultiplied rounding up", png(2, 1, 6, 8, new int[] {10, 10, 10, 13, 250, 250, 250, 3},
          null, null), 2, 1, 1, 1, 13, 3, 3, 3, 3),
      new Kind("RGB 8-bit, interlaced", progressive(rgbImage(0xFF0000, 0x00FF00, 0x0C2238), "png"), 3,
          255, 0, 0, 255, 0, 255, 0, 255, 12, 34, 56, 255),
      new Kind("gray JPEG, progressive", progressive(grayBlocks(128, 30), "jpeg"), 16, blocks(16, 8, 8,
          new int[] {128, 128, 128, 255}, new int[] {30, 30, 30, 255})),
      new Kind("GIF", gif(), 4, 255, 0, 0, 255, 0, 128, 0, 255, 0, 0, 0, 0, 128, 128, 128, 255),
      // A phone's bitmap of a GIF is its logical screen, the frame at its
      // place: here a 4x1 frame at (1, 1) of a 6x3 screen, the rest transparent.
      new Kind("GIF, a frame smaller than its screen", gifOnScreen(gif(), 6, 3, 1, 1), 6, gifScreen()),
      new Kind("BMP 24-bit", imageFile(rgbImage(0xFF0000, 0x00FF00, 0x0C2238), "bmp"), 3,
          255, 0, 0, 255, 0, 255, 0, 255, 12, 34, 56, 255),
      // 5-bit channels repeat their bits (4 is 33, where 4 * 255 / 31 is 32).
      new Kind("BMP 16-bit", imageFile(bmp555(0x212121, 0xFF0000, 0x0842FF), "bmp"), 3,
          33, 33, 33, 255, 255, 0, 0, 255, 8, 66, 255, 255),
      new Kind("WebP lossless", webpLossless(2, 1, 0xFFC86432, 0x800A141E), 2, 200, 100, 50, 255, 5, 10, 15, 128),
    };
    Check.equal(126, Reference.negativeGray(0xFF808080) & 0xFF, "gray 128 has level 126 by the formula");
    for (Kind kind : kinds) {
      Path input = work.resolve(kind.name.replace(' ', '-').replace(",", "") + "." + extension(kind.file));
      Files.write(input, kind.file);
      Path output = work.resolve("decoded.png");
      Files.deleteIfExists(output);
      Run run = run(launcher, input.toString(), output.toString());
      if (!Check.equal(0, run.status, kind.name + ": exit status 0" + (run.status == 0 ? "" : ", stderr: " + run.stderr))) {
        continue;
      }
      BufferedImage out = ImageIO.read(output.toFile());
      int pixels = kind.decoded.length / 4;
      if (!Check.that(out.getWidth() == kind.width && out.getWidth() * out.getHeight() == pixels,
              kind.name + ": the output is " + kind.width + "x" + pixels / kind.width + " (got " + out.getWidth() + "x"
                  + out.getHeight() + ")")) {
        continue;
      }
      int wrong = 0;
      String first = "";
      for (int i = 0; i < pixels; i++) {
        if (kind.decoded[4 * i + 3] < 0) {
          continue;
        }
        int word = kind.decoded[4 * i] | kind.decoded[4 * i + 1] << 8 | kind.decoded[4 * i + 2] << 16
            | kind.decoded[4 * i + 3] << 24;
        int expected = Reference.negativeGray(word);
        int got = out.getRGB(i % kind.width, i / kind.width);
        if (got != expected && wrong++ == 0) {
          first = String.format(" (pixel %d: decoded 0x%08X, level %d expected, got 0x%08X)", i, word,
              expected & 0xFF, got);
        }
      }
      Check.that(out.getWidth() * out.getHeight() == pixels && wrong == 0,
          kind.name + ": every level is the formula's for the colours a phone decodes" + first);
    }
  }

  /** The colour a phone decodes from a flat block of (r, g, b) in a JPEG: libjpeg's own YCbCr steps both ways. */
  private static int[] jpegDecoded(int r, int g, int b) {
    int half = 1 << 15;
    int y = (fix(0.29900) * r + fix(0.58700) * g + fix(0.11400) * b + half) >> 16;
    int cb = (-fix(0.16874) * r - fix(0.33126) * g + fix(0.50000) * b + (128 << 16) + half - 1) >> 16;
    int cr = (fix(0.50000) * r - fix(0.41869) * g - fix(0.08131) * b + (128 << 16) + half - 1) >> 16;
    int red = y + ((fix(1.40200) * (cr - 128) + half) >> 16);
    int green = y + ((-fix(0.34414) * (cb - 128) - fix(0.71414) * (cr - 128) + half) >> 16);
    int blue = y + ((fix(1.77200) * (cb - 128) + half) >> 16);
    return new int[] {clamp(red), clamp(green), clamp(blue), 255};
  }

  private static int fix(double x) {
    return (int) (x * 65536 + 0.5);
  }

  private static int clamp(int v) {
    return Math.max(0, Math.min(255, v));
  }

  /** R, G, B, A of a width x height image: its left half one colour, its right half the other. */
  private static int[] blocks(int width, int height, int half, int[] left, int[] right) {
    int[] decoded = new int[width * height * 4];
    for (int i = 0; i < width * height; i++) {
      System.arraycopy(i % width < half ? left : right, 0, decoded, 4 * i, 4);
    }
    return decoded;
  }

  /** The same, with the given columns left out of the comparison. */
  private static int[] blended(int[] decoded, int width, int... columns) {
    for (int i = 0; i < decoded.length / 4; i++) {
      for (int column : columns) {
        if (i % width == column) {
          decoded[4 * i + 3] = -1;
        }
      }
    }
    return decoded;
  }

  private static BufferedImage grayBlocks(int left, int right) {
    BufferedImage image = new BufferedImage(16, 8, BufferedImage.TYPE_BYTE_GRAY);
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 16; x++) {
        image.getRaster().setSample(x, y, 0, x < 8 ? left : right);
      }
    }
    return image;
  }

  private static BufferedImage colourBlocks(int left, int right) {
    BufferedImage image = new BufferedImage(32, 16, BufferedImage.TYPE_3BYTE_BGR);
    for (int y = 0; y < 16; y++) {
      for (int x = 0; x < 32; x++) {
        image.setRGB(x, y, x < 16 ? left : right);
      }
    }
    return image;
  }

  /** A JPEG of an image, or of a raster (written as it is: four bands make a CMYK JPEG). */
  private static byte[] jpeg(Object picture, float quality) throws IOException {
    ImageWriter writer = ImageIO.getImageWritersByFormatName("jpeg").next();
    ImageWriteParam param = writer.getDefaultWriteParam();
    param.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
    param.setCompressionQuality(quality);
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    try (ImageOutputStream stream = ImageIO.createImageOutputStream(bytes)) {
      writer.setOutput(stream);
      IIOImage image = picture instanceof Raster ? new IIOImage((Raster) picture, null, null)
                                                 : new IIOImage((BufferedImage) picture, null, null);
      writer.write(null, image, param);
    } finally {
      writer.dispose();
    }
    return bytes.toByteArray();
  }

  /**
   * A PNG written here, byte by byte, for the kinds ImageIO does not write
   * (16-bit colour, gray with alpha, low bit depths): samples row by row,
   * each channel of each pixel, at bitDepth bits.
   */
  static byte[] png(int width, int height, int colorType, int bitDepth, int[] samples, byte[] palette,
      byte[] transparency) throws IOException {
    return png(width, height, colorType, bitDepth, samples, palette, transparency, new Deflater());
  }

  static byte[] png(int width, int height, int colorType, int bitDepth, int[] samples, byte[] palette,
      byte[] transparency, Deflater compression) throws IOException {
    int channels = new int[] {1, 0, 3, 1, 2, 0, 4}[colorType];
    int rowBits = width * channels * bitDepth;
    ByteArrayOutputStream rows = new ByteArrayOutputStream();
    int next = 0;
    for (int y = 0; y < height; y++) {
      rows.write(0); // filter type None
      byte[] row = new byte[(rowBits + 7) / 8];
      for (int bit = 0; bit < rowBits; bit += bitDepth) {
        int value = samples[next++];
        if (bitDepth == 16) {
          row[bit / 8] = (byte) (value >> 8);
          row[bit / 8 + 1] = (byte) value;
        } else {
          row[bit / 8] |= (byte) (value << (8 - bitDepth - bit % 8));
        }
      }
      rows.write(row);
    }
    ByteArrayOutputStream compressed = new ByteArrayOutputStream();
    try (DeflaterOutputStream deflater = new DeflaterOutputStream(compressed, compression)) {
      deflater.write(rows.toByteArray());
    }
    ByteArrayOutputStream header = new ByteArrayOutputStream();
    DataOutputStream fields = new DataOutputStream(header);
    fields.writeInt(width);
    fields.writeInt(height);
    fields.write(new byte[] {(byte) bitDepth, (byte) colorType, 0, 0, 0});
    ByteArrayOutputStream file = new ByteArrayOutputStream();
    file.write(new byte[] {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    chunk(file, "IHDR", header.toByteArray());
    if (palette != null) {
      chunk(file, "PLTE", palette);
    }
    if (transparency != null) {
      chunk(file, "tRNS", transparency);
    }
    chunk(file, "IDAT", compressed.toByteArray());
    chunk(file, "IEND", new byte[0]);
    return file.toByteArray();
  }

  private static void chunk(ByteArrayOutputStream file, String type, byte[] data) throws IOException {
    DataOutputStream out = new DataOutputStream(file);
    byte[] name = type.getBytes(StandardCharsets.US_ASCII);
    CRC32 crc = new CRC32();
    crc.update(name);
    crc.update(data);
    out.writeInt(data.length);
    out.write(name);
    out.write(data);
    out.writeInt((int) crc.getValue());
  }

  // --- More fixtures: other formats, segments in other places ------------------------------

  private static String extension(byte[] file) {
    String head = new String(file, 0, Math.min(12, file.length), StandardCharsets.ISO_8859_1);
    if (head.startsWith("\u00FFØ")) {
      return "jpg";
    }
    if (head.startsWith("GIF")) {
      return "gif";
    }
    if (head.startsWith("BM")) {
      return "bmp";
    }
    if (head.startsWith("RIFF")) {
      return "webp";
    }
    return "png";
  }

  /** A 4x1 GIF: red, dark green, a transparent entry and gray 128. */
  private static byte[] gif() throws IOException {
    byte[] r = {(byte) 255, 0, 0, (byte) 128};
    byte[] g = {0, (byte) 128, 0, (byte) 128};
    byte[] b = {0, 0, 0, (byte) 128};
    IndexColorModel palette = new IndexColorModel(2, 4, r, g, b, 2);
    BufferedImage image = new BufferedImage(4, 1, BufferedImage.TYPE_BYTE_BINARY, palette);
    for (int x = 0; x < 4; x++) {
      image.getRaster().setSample(x, 0, 0, x);
    }
    return imageFile(image, "gif");
  }

  /** The GIF with its logical screen made larger and its frame moved to (left, top). */
  private static byte[] gifOnScreen(byte[] gif, int width, int height, int left, int top) {
    byte[] out = gif.clone();
    out[6] = (byte) width;
    out[7] = (byte) (width >> 8);
    out[8] = (byte) height;
    out[9] = (byte) (height >> 8);
    int at = 13 + ((out[10] & 0x80) != 0 ? 3 << ((out[10] & 7) + 1) : 0);
    while ((out[at] & 0xFF) == 0x21) { // extensions: label, then sub-blocks up to an empty one
      at += 2;
      while (out[at] != 0) {
        at += (out[at] & 0xFF) + 1;
      }
      at++;
    }
    out[at + 1] = (byte) left;
    out[at + 2] = (byte) (left >> 8);
    out[at + 3] = (byte) top;
    out[at + 4] = (byte) (top >> 8);
    return out;
  }

  private static int[] gifScreen() {
    int[] decoded = new int[6 * 3 * 4];
    int[] frame = {255, 0, 0, 255, 0, 128, 0, 255, 0, 0, 0, 0, 128, 128, 128, 255};
    System.arraycopy(frame, 0, decoded, 4 * (6 + 1), frame.length);
    return decoded;
  }

  private static BufferedImage bmp555(int... colours) {
    BufferedImage image = new BufferedImage(colours.length, 1, BufferedImage.TYPE_USHORT_555_RGB);
    for (int x = 0; x < colours.length; x++) {
      image.setRGB(x, 0, colours[x]);
    }
    return image;
  }

  private static BufferedImage rgbImage(int... colours) {
    BufferedImage image = new BufferedImage(colours.length, 1, BufferedImage.TYPE_3BYTE_BGR);
    for (int x = 0; x < colours.length; x++) {
      image.setRGB(x, 0, colours[x]);
    }
    return image;
  }

  /** An interlaced PNG (Adam7) or a progressive JPEG (at quality 1) of the image. */
  private static byte[] progressive(BufferedImage image, String format) throws IOException {
    ImageWriter writer = ImageIO.getImageWritersByFormatName(format).next();
    ImageWriteParam param = writer.getDefaultWriteParam();
    param.setProgressiveMode(ImageWriteParam.MODE_DEFAULT);
    if (format.equals("jpeg")) {
      param.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
      param.setCompressionQuality(1.0f);
    }
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    try (ImageOutputStream stream = ImageIO.createImageOutputStream(bytes)) {
      writer.setOutput(stream);
      writer.write(null, new IIOImage(image, null, null), param);
    } finally {
      writer.dispose();
    }
    return bytes.toByteArray();
  }

  private static byte[] imageFile(BufferedImage image, String format) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    Check.that(ImageIO.write(image, format, bytes), format + ": a writer for the fixture");
    return bytes.toByteArray();
  }

  /**
   * A lossless WebP (VP8L) written here bit by bit, of ARGB pixels with at
   * most two values in each channel: no transforms, no colour cache, one
   * simple prefix code per channel (one bit a value, none for a lone value).
   */
  static byte[] webpLossless(int width, int height, int... argb) {
    Bits bits = new Bits();
    bits.put(0x2F, 8);
    bits.put(width - 1, 14);
    bits.put(height - 1, 14);
    boolean alpha = Arrays.stream(argb).anyMatch(p -> p >>> 24 != 0xFF);
    bits.put(alpha ? 1 : 0, 1);
    bits.put(0, 3); // version
    bits.put(0, 1); // no transform
    bits.put(0, 1); // no colour cache
    bits.put(0, 1); // no meta prefix codes
    int[] shifts = {8, 16, 0, 24}; // green, red, blue, alpha: the codes' order
    int[][] values = new int[4][];
    for (int c = 0; c < 4; c++) {
      int shift = shifts[c];
      values[c] = Arrays.stream(argb).map(p -> p >>> shift & 0xFF).distinct().sorted().toArray();
      simpleCode(bits, values[c]);
    }
    simpleCode(bits, new int[] {0}); // distances: none used
    for (int pixel : argb) {
      for (int c = 0; c < 4; c++) {
        if (values[c].length == 2) {
          bits.put(Arrays.binarySearch(values[c], pixel >>> shifts[c] & 0xFF), 1);
        }
      }
    }
    byte[] data = bits.bytes();
    ByteArrayOutputStream file = new ByteArrayOutputStream();
    int padded = data.length + (data.length & 1);
    file.writeBytes("RIFF".getBytes(StandardCharsets.US_ASCII));
    littleEndian(file, 12 + padded);
    file.writeBytes("WEBPVP8L".getBytes(StandardCharsets.US_ASCII));
    littleEndian(file, data.length);
    file.writeBytes(data);
    if (padded != data.length) {
      file.write(0);
    }
    return file.toByteArray();
  }

  /** The WebP as an extended file (VP8X) with an ICC profile chunk before its image. */
  static byte[] webpWithIccProfile(byte[] webp, byte[] profile, int width, int height) {
    ByteArrayOutputStream chunks = new ByteArrayOutputStream();
    chunks.writeBytes("VP8X".getBytes(StandardCharsets.US_ASCII));
    littleEndian(chunks, 10);
    chunks.writeBytes(new byte[] {0x20, 0, 0, 0, (byte) (width - 1), (byte) ((width - 1) >> 8), 0,
        (byte) (height - 1), (byte) ((height - 1) >> 8), 0});
    chunks.writeBytes("ICCP".getBytes(StandardCharsets.US_ASCII));
    littleEndian(chunks, profile.length);
    chunks.writeBytes(profile);
    if ((profile.length & 1) != 0) {
      chunks.write(0);
    }
    chunks.write(webp, 12, webp.length - 12);
    byte[] body = chunks.toByteArray();
    ByteArrayOutputStream file = new ByteArrayOutputStream();
    file.writeBytes("RIFF".getBytes(StandardCharsets.US_ASCII));
    littleEndian(file, 4 + body.length);
    file.writeBytes("WEBP".getBytes(StandardCharsets.US_ASCII));
    file.writeBytes(body);
    return file.toByteArray();
  }

  private static void simpleCode(Bits bits, int[] symbols) {
    bits.put(1, 1); // simple code
    bits.put(symbols.length - 1, 1);
    bits.put(1, 1); // the first symbol in 8 bits
    bits.put(symbols[0], 8);
    if (symbols.length == 2) {
      bits.put(symbols[1], 8);
    }
  }

  private static void littleEndian(ByteArrayOutputStream out, int value) {
    for (int i = 0; i < 4; i++) {
      out.write(value >>> (8 * i));
    }
  }

  /** Bits packed from the lowest bit of each byte up, as VP8L reads them. */
  static final class Bits {
    private final ByteArrayOutputStream out = new ByteArrayOutputStream();
    private long pending;
    private int count;

    void put(int value, int width) {
      pending |= (long) (value & ((1 << width) - 1)) << count;
      count += width;
      while (count >= 8) {
        out.write((int) pending);
        pending >>>= 8;
        count -= 8;
      }
    }

    byte[] bytes() {
      if (count > 0) {
        out.write((int) pending);
        pending = 0;
        count = 0;
      }
      return out.toByteArray();
    }
  }

  /** The JPEG's segments before its image data: each one's start, from SOI's end to the SOS. */
  private static List<int[]> segments(byte[] jpeg) {
    List<int[]> list = new ArrayList<>();
    int at = 2;
    while ((jpeg[at + 1] & 0xFF) != 0xDA) {
      int end = at + 2 + ((jpeg[at + 2] & 0xFF) << 8 | (jpeg[at + 3] & 0xFF));
      list.add(new int[] {at, end, jpeg[at + 1] & 0xFF});
      at = end;
    }
    list.add(new int[] {at, jpeg.length, 0xDA});
    return list;
  }

  /** The same JPEG with its Huffman table segments (DHT) moved before its frame header. */
  static byte[] tablesBeforeFrame(byte[] jpeg) {
    ByteArrayOutputStream tables = new ByteArrayOutputStream();
    ByteArrayOutputStream rest = new ByteArrayOutputStream();
    for (int[] segment : segments(jpeg)) {
      (segment[2] == 0xC4 ? tables : rest).write(jpeg, segment[0], segment[1] - segment[0]);
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.write(jpeg, 0, 2);
    byte[] others = rest.toByteArray();
    int frame = 0;
    while ((others[frame + 1] & 0xFF) != 0xC0 && (others[frame + 1] & 0xFF) != 0xC2) {
      frame += 2 + ((others[frame + 2] & 0xFF) << 8 | (others[frame + 3] & 0xFF));
    }
    out.write(others, 0, frame);
    out.writeBytes(tables.toByteArray());
    out.write(others, frame, others.length - frame);
    return out.toByteArray();
  }

  /** The JPEG with a segment inserted after its first one (Java's writer puts APP0 there). */
  static byte[] withSegment(byte[] jpeg, int marker, byte[] payload) {
    int after = segments(jpeg).get(0)[1];
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.write(jpeg, 0, after);
    out.write(0xFF);
    out.write(marker);
    out.write((payload.length + 2) >> 8);
    out.write(payload.length + 2);
    out.writeBytes(payload);
    out.write(jpeg, after, jpeg.length - after);
    return out.toByteArray();
  }

  static byte[] withIccProfile(byte[] jpeg, byte[] profile) {
    ByteArrayOutputStream payload = new ByteArrayOutputStream();
    payload.writeBytes("ICC_PROFILE\0".getBytes(StandardCharsets.US_ASCII));
    payload.write(1); // chunk 1
    payload.write(1); // of 1
    payload.writeBytes(profile);
    return withSegment(jpeg, 0xE2, payload.toByteArray());
  }

  /** An APP1 Exif segment's payload holding only an orientation (big-endian TIFF, one IFD entry). */
  static byte[] exif(int orientation) {
    return new byte[] {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0,
        (byte) orientation, 0, 0, 0, 0, 0, 0};
  }

  /** A profile built from the JDK's own, with other primaries: its colorant tags replaced. */
  static byte[] profile(int base, double... colorants) {
    ICC_Profile profile = ICC_Profile.getInstance(ICC_Profile.getInstance(base).getData());
    int[] tags = {ICC_Profile.icSigRedColorantTag, ICC_Profile.icSigGreenColorantTag,
        ICC_Profile.icSigBlueColorantTag};
    for (int i = 0; i < 3 && colorants.length > 0; i++) {
      ByteArrayOutputStream tag = new ByteArrayOutputStream();
      DataOutputStream fields = new DataOutputStream(tag);
      try {
        fields.writeBytes("XYZ ");
        fields.writeInt(0);
        for (int c = 0; c < 3; c++) {
          fields.writeInt((int) Math.round(colorants[3 * i + c] * 65536));
        }
      } catch (IOException e) {
        throw new AssertionError(e);
      }
      profile.setData(tags[i], tag.toByteArray());
    }
    return profile.getData();
  }

  /**
   * The JDK's sRGB profile with its tone curves sampled at a few points, as
   * the small sRGB profiles of cameras and editors store them: converting
   * through it moves some levels by one.
   */
  static byte[] compactSrgb(int points) {
    ICC_Profile profile = ICC_Profile.getInstance(ICC_Profile.getInstance(ColorSpace.CS_sRGB).getData());
    ByteArrayOutputStream tag = new ByteArrayOutputStream();
    DataOutputStream fields = new DataOutputStream(tag);
    try {
      fields.writeBytes("curv");
      fields.writeInt(0);
      fields.writeInt(points);
      for (int i = 0; i < points; i++) {
        double v = i / (double) (points - 1);
        double linear = v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        fields.writeShort((int) Math.round(linear * 65535));
      }
    } catch (IOException e) {
      throw new AssertionError(e);
    }
    for (int signature : new int[] {ICC_Profile.icSigRedTRCTag, ICC_Profile.icSigGreenTRCTag,
             ICC_Profile.icSigBlueTRCTag}) {
      profile.setData(signature, tag.toByteArray());
    }
    return profile.getData();
  }

  // --- Colour profiles, EXIF, damaged files -------------------------------------------------

  /**
   * A phone keeps a JPEG's decoded samples whatever profile it carries: each
   * tagged JPEG converts exactly as its untagged twin.
   */
  private static void ignoresColourProfiles(Path launcher, Path work) throws Exception {
    BufferedImage gradient = new BufferedImage(256, 256, BufferedImage.TYPE_3BYTE_BGR);
    for (int y = 0; y < 256; y++) {
      for (int x = 0; x < 256; x++) {
        gradient.setRGB(x, y, x << 16 | y << 8 | (x + y) / 2);
      }
    }
    byte[] untagged = jpeg(gradient, 0.9f);
    Object[][] profiles = {
      {"Display P3", profile(ColorSpace.CS_sRGB, 0.5151, 0.2412, -0.0011, 0.2920, 0.6922, 0.0419, 0.1571, 0.0666,
          0.7841)},
      {"compact sRGB (its curves in 26 points)", compactSrgb(26)},
      {"linear wide gamut", profile(ColorSpace.CS_LINEAR_RGB, 0.7165, 0.2587, 0.0, 0.1010, 0.7247, 0.0512, 0.1467,
          0.0166, 0.7738)},
    };
    int[] twin = convertedPixels(launcher, work, "untagged.jpg", untagged);
    for (Object[] p : profiles) {
      String name = (String) p[0];
      int[] tagged = convertedPixels(launcher, work, name.replace(' ', '-') + ".jpg",
          withIccProfile(untagged, (byte[]) p[1]));
      Check.that(twin != null && tagged != null && Arrays.equals(twin, tagged),
          name + " profile: the JPEG converts as its untagged twin");
    }
    // A WebP's profile, in an extended file's ICCP chunk, is ignored alike.
    byte[] webp = webpLossless(2, 1, 0xFFC86432, 0xFF0A141E);
    int[] webpTwin = convertedPixels(launcher, work, "untagged.webp", webp);
    int[] webpTagged = convertedPixels(launcher, work, "tagged.webp", webpWithIccProfile(webp, (byte[]) profiles[0][1],
        2, 1));
    Check.that(webpTwin != null && webpTagged != null && Arrays.equals(webpTwin, webpTagged),
        "Display P3 profile: the WebP converts as its untagged twin");
  }

  /** The output's pixels of a run that must succeed, or null. */
  private static int[] convertedPixels(Path launcher, Path work, String name, byte[] file, String... options)
      throws Exception {
    Path input = work.resolve(name);
    Files.write(input, file);
    Path output = work.resolve("converted.png");
    Files.deleteIfExists(output);
    List<String> args = new ArrayList<>(Arrays.asList(options));
    args.add(input.toString());
    args.add(output.toString());
    Run run = run(launcher, args.toArray(new String[0]));
    if (!Check.equal(0, run.status, name + ": exit status 0" + (run.status == 0 ? "" : ", stderr: " + run.stderr))) {
      return null;
    }
    BufferedImage out = ImageIO.read(output.toFile());
    int[] pixels = out.getRGB(0, 0, out.getWidth(), out.getHeight(), null, 0, out.getWidth());
    int[] sized = Arrays.copyOf(pixels, pixels.length + 2);
    sized[pixels.length] = out.getWidth();
    sized[pixels.length + 1] = out.getHeight();
    return sized;
  }

  /**
   * BitmapFactory ignores the EXIF orientation, ImageDecoder (API 28)
   * applies it: a JPEG of four flat blocks A B / C D, tagged with each
   * orientation, with and without the option.
   */
  private static void exifOrientation(Path launcher, Path work) throws Exception {
    int[] quadrant = {128, 30, 200, 80}; // A, B, C, D
    BufferedImage image = new BufferedImage(16, 16, BufferedImage.TYPE_BYTE_GRAY);
    for (int y = 0; y < 16; y++) {
      for (int x = 0; x < 16; x++) {
        image.getRaster().setSample(x, y, 0, quadrant[(y / 8) * 2 + x / 8]);
      }
    }
    byte[] plain = jpeg(image, 1.0f);
    // What the picture shows once turned: the blocks top left, top right,
    // bottom left, bottom right.
    String[] shown = {"", "ABCD", "BADC", "DCBA", "CDAB", "ACBD", "CADB", "DBCA", "BDAC"};
    for (int orientation = 1; orientation <= 8; orientation++) {
      byte[] tagged = withSegment(plain, 0xE1, exif(orientation));
      for (boolean apply : new boolean[] {false, true}) {
        String name = "orientation " + orientation + (apply ? ", " + "--apply-exif" : "");
        int[] out = apply ? convertedPixels(launcher, work, "exif.jpg", tagged, "--apply-exif")
                          : convertedPixels(launcher, work, "exif.jpg", tagged);
        String expected = apply ? shown[orientation] : "ABCD";
        StringBuilder got = new StringBuilder();
        for (int q = 0; out != null && q < 4; q++) {
          int level = out[(q / 2 * 8 + 4) * 16 + q % 2 * 8 + 4] & 0xFF;
          for (int k = 0; k < 4; k++) {
            if (level == (Reference.negativeGray(0xFF000000 | quadrant[k] * 0x010101) & 0xFF)) {
              got.append((char) ('A' + k));
            }
          }
        }
        Check.that(expected.contentEquals(got), name + ": the blocks show as " + expected + " (got " + got + ")");
      }
    }
  }

  /** A gray PNG of rows that do not compress (stored deflate blocks), so that a cut falls at a known row. */
  private static byte[] storedGrayPng(int width, int height) throws IOException {
    int[] samples = new int[width * height];
    for (int i = 0; i < samples.length; i++) {
      samples[i] = (i * 37 + i / width * 11) & 0xFF;
    }
    return png(width, height, 0, 8, samples, null, null, new Deflater(Deflater.NO_COMPRESSION));
  }

  /** A gray JPEG of flat 8x8 blocks, one gray level per row of blocks, each level exact. */
  private static byte[] stripedJpeg(int width, int height) throws IOException {
    BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_BYTE_GRAY);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        image.getRaster().setSample(x, y, 0, 20 + (y / 8 * 13 + x / 8 * 29) % 200);
      }
    }
    return jpeg(image, 1.0f);
  }

  /**
   * Damaged files: what a phone's decoder does with each, the exit status
   * and what standard error says. Cut short after its header, a file gives
   * the rows decoded and fills the others (black when opaque, transparent
   * otherwise), exit status 3; a header that fails its check, or a file
   * that ends inside it, is refused (BitmapFactory returns null), status 1.
   */
  private static void damagedFiles(Path launcher, Path chart, Path work) throws Exception {
    byte[] png = storedGrayPng(64, 64);
    byte[] cutPng = Arrays.copyOf(png, 33 + 8 + 2 + 65 * 32 + 40); // inside row 32's samples
    byte[] badHeader = png.clone();
    badHeader[29] ^= 1; // IHDR's CRC
    byte[] palette = {(byte) 255, 0, 0, 0, 0, (byte) 255};
    byte[] badTransparency = png(2, 1, 3, 8, new int[] {0, 1}, palette, new byte[] {0, (byte) 128});
    int trns = indexOf(badTransparency, "tRNS") + 4 + 2;
    badTransparency[trns] ^= 1; // its CRC
    byte[] jpeg = stripedJpeg(64, 128);
    int scan = indexOf(jpeg, "\u00FF\u00DA");
    byte[] cutJpeg = Arrays.copyOf(jpeg, scan + (jpeg.length - scan) / 2);
    byte[] headerOnly = Arrays.copyOf(jpeg, 20);
    byte[] tiff = imageFile(rgbImage(0xFF0000), "tiff");
    byte[] heif = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i',
        'c'};
    // Rows expected in the output: [first, last) with the sample levels, and
    // [first, last) filled, by the fixture's own levels; -1: not compared.
    int[] pngSample = new int[64 * 64];
    for (int i = 0; i < pngSample.length; i++) {
      pngSample[i] = (i * 37 + i / 64 * 11) & 0xFF;
    }
    Object[][] cases = {
      // name, file, status, stderr says, rows decoded (to check), rows filled (from), fill level
      {"PNG cut inside its image data", cutPng, 3, "converted the 32 of its 64 rows", 32, 32, 255},
      {"the chart cut after 200 bytes", Arrays.copyOf(Files.readAllBytes(chart), 200), 3, "is damaged", -1, -1, -1},
      {"PNG with a bad IHDR CRC", badHeader, 1, "its IHDR chunk fails its CRC check", -1, -1, -1},
      {"PNG with a bad tRNS CRC", badTransparency, 3, "its tRNS chunk fails its CRC check; converted without it",
          -1, -1, -1},
      {"JPEG cut inside its scan", cutJpeg, 3, "is damaged: its JPEG data ends early", 40, 88, 255},
      {"JPEG cut inside its header", headerOnly, 1, "header does not decode", -1, -1, -1},
      {"TIFF", tiff, 1, "a TIFF image, which a phone's BitmapFactory does not decode", -1, -1, -1},
      {"HEIF", heif, 1, "a HEIF image: a phone decodes it, this preview cannot", -1, -1, -1},
    };
    for (Object[] c : cases) {
      String name = (String) c[0];
      Path input = work.resolve("damaged." + extension((byte[]) c[1]));
      Files.write(input, (byte[]) c[1]);
      Path output = work.resolve("damaged-out.png");
      Files.deleteIfExists(output);
      Run run = run(launcher, input.toString(), output.toString());
      expectFailure(run, (Integer) c[2], (String) c[3], name);
      if ((Integer) c[2] != 3) {
        Check.that(!Files.exists(output), name + ": no output created");
        continue;
      }
      BufferedImage out = Files.exists(output) ? ImageIO.read(output.toFile()) : null;
      if (!Check.that(out != null, name + ": the output is written")) {
        continue;
      }
      int decoded = (Integer) c[4];
      int filledFrom = (Integer) c[5];
      int wrong = 0;
      for (int y = 0; decoded >= 0 && y < out.getHeight(); y++) {
        for (int x = 0; x < out.getWidth(); x++) {
          int gray = -1;
          if (y < decoded) {
            gray = name.startsWith("PNG") ? pngSample[y * 64 + x] : 20 + (y / 8 * 13 + x / 8 * 29) % 200;
          }
          int expected = y >= filledFrom ? (Integer) c[6]
                                         : gray < 0 ? -1 : Reference.negativeGray(0xFF000000 | gray * 0x010101) & 0xFF;
          wrong += expected < 0 || (out.getRGB(x, y) & 0xFF) == expected ? 0 : 1;
        }
      }
      Check.equal(0, wrong, name + ": pixels that are not the decoded rows' levels or the fill's");
      if (name.contains("tRNS")) {
        // Without its transparency the palette is opaque red and blue.
        int[] levels = {Reference.negativeGray(0xFF0000FF) & 0xFF, Reference.negativeGray(0xFFFF0000) & 0xFF};
        Check.that((out.getRGB(0, 0) & 0xFF) == levels[0] && (out.getRGB(1, 0) & 0xFF) == levels[1],
            name + ": the palette's colours as they are, opaque");
      }
    }
  }

  private static int indexOf(byte[] bytes, String what) {
    byte[] needle = what.getBytes(StandardCharsets.ISO_8859_1);
    for (int i = 0; i + needle.length <= bytes.length; i++) {
      if (Arrays.equals(bytes, i, i + needle.length, needle, 0, needle.length)) {
        return i;
      }
    }
    throw new AssertionError(what + " not in the fixture");
  }

  /** An output that is the input, by name or by link, is refused and the input left as it was. */
  private static void outputIsInput(Path launcher, Path chart, Path work) throws Exception {
    Path photo = Files.copy(chart, work.resolve("photo.png"));
    byte[] before = Files.readAllBytes(photo);
    Path folder = Files.createDirectories(work.resolve("sub"));
    Path symlink = Files.createSymbolicLink(work.resolve("link.png"), photo);
    Path hardLink = Files.createLink(work.resolve("hard.png"), photo);
    String[][] cases = {
      {photo.toString(), photo.toString()},
      {photo.toString(), folder.resolve("..").resolve("photo.png").toString()},
      {photo.toString(), symlink.toString()},
      {symlink.toString(), photo.toString()},
      {photo.toString(), hardLink.toString()},
    };
    for (String[] c : cases) {
      String what = "input " + work.relativize(Paths.get(c[0])) + ", output " + work.relativize(Paths.get(c[1]));
      expectFailure(run(launcher, c[0], c[1]), 1, "it is the input file", what);
      Check.that(Arrays.equals(before, Files.readAllBytes(photo)), what + ": the input is unchanged");
      Check.that(Files.isSymbolicLink(symlink), what + ": the link is still a link");
      Check.equal(0, leftovers(work).size(), what + ": no temporary file left " + leftovers(work));
    }
    Files.delete(symlink);
    Files.delete(hardLink);
    Files.delete(photo);
  }

  /** Paths are the caller's: relative to the folder the preview runs in, and the output lands there. */
  private static void relativePaths(Path launcher, Path chart, Path work) throws Exception {
    Path folder = Files.createDirectories(work.resolve("photos"));
    Files.copy(chart, folder.resolve("in.png"));
    Process process = new ProcessBuilder(launcher.toString(), "in.png", "out.png").directory(folder.toFile())
        .redirectErrorStream(true).start();
    process.getOutputStream().close();
    String said = readAll(process.getInputStream());
    Check.equal(0, process.waitFor(), "relative paths: exit status 0 " + said);
    Check.that(Files.exists(folder.resolve("out.png")), "relative paths: the output is in the caller's folder");
    Files.delete(folder.resolve("in.png"));
    Files.deleteIfExists(folder.resolve("out.png"));
    Files.delete(folder);
  }

  /** Too small a heap: the message names the size needed and how to give it. */
  private static void heapTooSmall(Path launcher, Path work) throws Exception {
    Path input = work.resolve("large.png");
    Files.write(input, png(2000, 2000, 0, 8, new int[2000 * 2000], null, null));
    Path output = work.resolve("large-out.png");
    ProcessBuilder builder = new ProcessBuilder(launcher.toString(), input.toString(), output.toString());
    builder.environment().put("KESTRUNE_PREVIEW_HEAP", "16m");
    Process process = builder.start();
    process.getOutputStream().close();
    process.getInputStream().close();
    String said = readAll(process.getErrorStream());
    int status = process.waitFor();
    Check.equal(1, status, "16 MiB heap: exit status 1");
    Check.that(said.startsWith("kestrune-preview: not enough memory for the 2000x2000 image")
        && said.contains("KESTRUNE_PREVIEW_HEAP=") && !said.contains("Caught exception"),
        "16 MiB heap: the message names the image, the heap it needs and how to give it: " + said.trim());
    Check.that(!Files.exists(output), "16 MiB heap: no output created");
    Files.delete(input);
  }

  /** The output's format follows its name: a JPEG for .jpg and .jpeg, whatever the input. */
  private static void writesJpeg(Path launcher, Path work) throws Exception {
    Path input = work.resolve("blocks.png");
    Files.write(input, png(16, 8, 0, 8, grayBlocksSamples(), null, null));
    for (String name : new String[] {"blocks-gray.jpg", "blocks-gray.JPEG"}) {
      Path output = work.resolve(name);
      Run run = run(launcher, input.toString(), output.toString());
      Check.equal(0, run.status, name + ": exit status 0" + (run.status == 0 ? "" : ", stderr: " + run.stderr));
      byte[] bytes = Files.exists(output) ? Files.readAllBytes(output) : new byte[0];
      boolean isJpeg = bytes.length > 2 && (bytes[0] & 0xFF) == 0xFF && (bytes[1] & 0xFF) == 0xD8;
      if (!Check.that(isJpeg, name + ": the output is a JPEG")) {
        continue;
      }
      // Flat 8x8 blocks of gray come back exactly even from a lossy JPEG.
      BufferedImage out = ImageIO.read(output.toFile());
      int wrong = 0;
      for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 16; x++) {
          int level = Reference.negativeGray(x < 8 ? 0xFF808080 : 0xFF1E1E1E) & 0xFF;
          wrong += out.getRGB(x, y) == (0xFF000000 | level * 0x010101) ? 0 : 1;
        }
      }
      Check.equal(0, wrong, name + ": pixels that are not the blocks' levels, 126 and 224");
    }
  }

  private static int[] grayBlocksSamples() {
    int[] samples = new int[16 * 8];
    for (int i = 0; i < samples.length; i++) {
      samples[i] = i % 16 < 8 ? 128 : 30;
    }
    return samples;
  }

  private static void failures(Path launcher, Path chart, Path work) throws Exception {
    Path notImage = work.resolve("notes.txt");
    Files.write(notImage, "not a picture\n".getBytes(StandardCharsets.US_ASCII));
    Path directory = Files.createDirectory(work.resolve("folder.png"));
    // Four bands written as they are: a CMYK JPEG, which the preview refuses.
    WritableRaster cmykRaster = Raster.createWritableRaster(
        new PixelInterleavedSampleModel(DataBuffer.TYPE_BYTE, 8, 8, 4, 32, new int[] {0, 1, 2, 3}), null);
    Path cmyk = work.resolve("cmyk.jpg");
    Files.write(cmyk, jpeg(cmykRaster, 0.9f));
    // The same with its tables before the frame header, where a table
    // segment must not be read as the frame.
    Path cmykTablesFirst = work.resolve("cmyk-tables-first.jpg");
    Files.write(cmykTablesFirst, tablesBeforeFrame(Files.readAllBytes(cmyk)));

    // Input, output, the status, and what the message must say.
    Object[][] cases = {
      {work.resolve("missing.png"), work.resolve("out.png"), 1, "no such file"},
      {notImage, work.resolve("out.png"), 1, "not a PNG, JPEG, GIF, BMP or WebP image"},
      {directory, work.resolve("out.png"), 1, "is a directory"},
      {chart, work.resolve("no-such-folder").resolve("out.png"), 1, "no such directory"},
      {cmyk, work.resolve("out.png"), 1, "a CMYK JPEG"},
      {cmykTablesFirst, work.resolve("out.png"), 1, "a CMYK JPEG"},
      {chart, work.resolve("out.gif"), 2, "the output's name must end in .png, .jpg or .jpeg"},
      {chart, work.resolve("out"), 2, "the output's name must end in .png, .jpg or .jpeg"},
    };
    List<Object[]> table = new ArrayList<>(Arrays.asList(cases));
    Path unreadable = Files.copy(chart, work.resolve("unreadable.png"));
    Files.setPosixFilePermissions(unreadable, java.util.Set.of());
    if (Files.isReadable(unreadable)) {
      System.out.println("SKIP unreadable input: file permissions do not apply to this user");
    } else {
      table.add(new Object[] {unreadable, work.resolve("out.png"), 1, "permission denied"});
    }
    for (Object[] c : table) {
      Path input = (Path) c[0];
      Path output = (Path) c[1];
      int status = (Integer) c[2];
      String message = (String) c[3];
      String what = input.getFileName() + " -> " + work.relativize(output);
      Files.deleteIfExists(output);
      expectFailure(run(launcher, input.toString(), output.toString()), status, message, what);
      Check.that(!Files.exists(output), what + ": no output created");

      if (Files.isDirectory(output.getParent())) {
        Files.write(output, KEPT);
        expectFailure(run(launcher, input.toString(), output.toString()), status, message, what + " (existing output)");
        Check.that(Arrays.equals(KEPT, Files.readAllBytes(output)), what + ": the existing output is unchanged");
        Files.delete(output);
      }
      Check.equal(0, leftovers(work).size(), what + ": no temporary file left " + leftovers(work));
    }

    String usage = "usage: kestrune-preview [--apply-exif] INPUT OUTPUT.png|OUTPUT.jpg";
    expectFailure(run(launcher), 2, usage, "no arguments");
    expectFailure(run(launcher, chart.toString()), 2, usage, "one argument");
    Run help = run(launcher, "--help");
    Check.that(help.status == 0 && help.stdout.startsWith(usage) && help.stderr.isEmpty(),
        "--help: the usage on standard output, exit status 0 (got " + help.status + ": " + help.stdout + help.stderr + ")");
    for (String topic : new String[] {"PNG, JPEG, GIF (its first frame), BMP, and WebP", "TIFF", "--apply-exif",
             "Exit status: 0 converted; 1 refused", "3 the input is damaged", "KESTRUNE_PREVIEW_HEAP"}) {
      Check.that(help.stdout.contains(topic), "--help names '" + topic + "'");
    }
    expectFailure(run(launcher, "--rotate", chart.toString(), work.resolve("out.png").toString()), 2,
        "unknown option '--rotate'", "an unknown option");
  }

  private static void expectFailure(Run run, int status, String message, String what) {
    Check.equal(status, run.status, what + ": exit status");
    Check.that(run.stderr.startsWith("kestrune-preview: ") && run.stderr.contains(message),
        what + ": stderr says '" + message + "'" + (run.stderr.contains(message) ? "" : ", got: " + run.stderr.trim()));
  }

  private static Run run(Path launcher, String... args) throws IOException, InterruptedException {
    List<String> command = new ArrayList<>();
    command.add(launcher.toString());
    command.addAll(Arrays.asList(args));
    Path stdout = Files.createTempFile("kestrune-preview-stdout", ".txt");
    try {
      Process process = new ProcessBuilder(command).redirectOutput(stdout.toFile()).start();
      process.getOutputStream().close();
      Run run = new Run();
      run.stderr = readAll(process.getErrorStream());
      run.status = process.waitFor();
      run.stdout = new String(Files.readAllBytes(stdout), StandardCharsets.UTF_8);
      return run;
    } finally {
      Files.delete(stdout);
    }
  }

  // Hidden files are what the launcher names its temporaries.
  private static List<Path> leftovers(Path directory) throws IOException {
    try (Stream<Path> paths = Files.walk(directory)) {
      return paths.filter(p -> p.getFileName().toString().startsWith(".")).collect(Collectors.toList());
    }
  }

  private static String readAll(InputStream in) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    in.transferTo(bytes);
    return bytes.toString(StandardCharsets.UTF_8);
  }
}

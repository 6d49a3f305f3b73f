// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.awt.image.BufferedImage;
import java.awt.image.DataBuffer;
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
    };
    Check.equal(126, Reference.negativeGray(0xFF808080) & 0xFF, "gray 128 has level 126 by the formula");
    for (Kind kind : kinds) {
      Path input = work.resolve(kind.name.replace(' ', '-') + (kind.name.contains("JPEG") ? ".jpg" : ".png"));
      Files.write(input, kind.file);
      Path output = work.resolve("decoded.png");
      Files.deleteIfExists(output);
      Run run = run(launcher, input.toString(), output.toString());
      if (!Check.equal(0, run.status, kind.name + ": exit status 0" + (run.status == 0 ? "" : ", stderr: " + run.stderr))) {
        continue;
      }
      BufferedImage out = ImageIO.read(output.toFile());
      int pixels = kind.decoded.length / 4;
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
    try (DeflaterOutputStream deflater = new DeflaterOutputStream(compressed)) {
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
    Path truncated = work.resolve("truncated.png");
    Files.write(truncated, Arrays.copyOf(Files.readAllBytes(chart), 200));
    Path directory = Files.createDirectory(work.resolve("folder.png"));
    // Four bands written as they are: a CMYK JPEG, which the preview refuses.
    WritableRaster cmykRaster = Raster.createWritableRaster(
        new PixelInterleavedSampleModel(DataBuffer.TYPE_BYTE, 8, 8, 4, 32, new int[] {0, 1, 2, 3}), null);
    Path cmyk = work.resolve("cmyk.jpg");
    Files.write(cmyk, jpeg(cmykRaster, 0.9f));

    // Input, output, the status, and what the message must say.
    Object[][] cases = {
      {work.resolve("missing.png"), work.resolve("out.png"), 1, "no such file"},
      {notImage, work.resolve("out.png"), 1, "not a PNG or JPEG image"},
      {truncated, work.resolve("out.png"), 1, "cannot read"},
      {directory, work.resolve("out.png"), 1, "is a directory"},
      {chart, work.resolve("no-such-folder").resolve("out.png"), 1, "no such directory"},
      {cmyk, work.resolve("out.png"), 1, "a CMYK JPEG"},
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

    String usage = "usage: kestrune-preview INPUT OUTPUT.png|OUTPUT.jpg";
    expectFailure(run(launcher), 2, usage, "no arguments");
    expectFailure(run(launcher, chart.toString()), 2, usage, "one argument");
    Run help = run(launcher, "--help");
    Check.that(help.status == 0 && help.stdout.startsWith(usage) && help.stderr.isEmpty(),
        "--help: the usage on standard output, exit status 0 (got " + help.status + ": " + help.stdout + help.stderr + ")");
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

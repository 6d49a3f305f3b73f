// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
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
import javax.imageio.ImageIO;

/**
 * The kestrune-preview launcher as a user runs it: the sample chart comes out
 * as its exact negative gray, and failed runs say why, exit non-zero and leave
 * any existing output alone.
 *
 * <p>usage: PreviewTest LAUNCHER CHART.png
 */
public final class PreviewTest {
  private static final byte[] KEPT = "an earlier output\n".getBytes(StandardCharsets.US_ASCII);

  private PreviewTest() {}

  static final class Run {
    int status;
    String stderr;
  }

  public static void main(String[] args) throws Exception {
    Path launcher = Paths.get(args[0]);
    Path chart = Paths.get(args[1]);
    Path work = Files.createTempDirectory("kestrune-preview-test");
    try {
      convertsChart(launcher, chart, work);
      convertsJpeg(launcher, chart, work);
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

  private static void failures(Path launcher, Path chart, Path work) throws Exception {
    Path notImage = work.resolve("notes.txt");
    Files.write(notImage, "not a picture\n".getBytes(StandardCharsets.US_ASCII));
    Path truncated = work.resolve("truncated.png");
    Files.write(truncated, Arrays.copyOf(Files.readAllBytes(chart), 200));
    Path directory = Files.createDirectory(work.resolve("folder.png"));

    // Input, output, the status, and what the message must say.
    Object[][] cases = {
      {work.resolve("missing.png"), work.resolve("out.png"), 1, "no such file"},
      {notImage, work.resolve("out.png"), 1, "not a PNG or JPEG image"},
      {truncated, work.resolve("out.png"), 1, "cannot read"},
      {directory, work.resolve("out.png"), 1, "is a directory"},
      {chart, work.resolve("no-such-folder").resolve("out.png"), 1, "no such directory"},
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

    expectFailure(run(launcher), 2, "usage: kestrune-preview INPUT OUTPUT.png", "no arguments");
    expectFailure(run(launcher, chart.toString()), 2, "usage: kestrune-preview INPUT OUTPUT.png", "one argument");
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
    Process process = new ProcessBuilder(command).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
    process.getOutputStream().close();
    Run run = new Run();
    run.stderr = readAll(process.getErrorStream());
    run.status = process.waitFor();
    return run;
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

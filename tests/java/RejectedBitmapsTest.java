// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Field;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.regex.Pattern;

/**
 * Bitmaps the library must refuse: their pixels stay exactly as they were and
 * the library logs one error line. The platform's liblog writes on the
 * process's standard error ("Kestrune E 12-21 09:41:07  1234  1235 message"),
 * so every case runs in a child JVM whose standard error is read here; the
 * child brackets the call with marker lines so that nothing else the JVM may
 * print there gets counted.
 */
public final class RejectedBitmapsTest {
  private static final String BEGIN = "--- effectNative begin";
  private static final String END = "--- effectNative end";

  /** Case name, then the message of the one error line expected between the markers (null: none). */
  private static final String[][] CASES = {
    {"rgb565", "AndroidBitmap format is not RGBA_8888 ! format=4"},
    {"alpha8", "AndroidBitmap format is not RGBA_8888 ! format=8"},
    {"recycled", "AndroidBitmap_lockPixels() failed ! error=-3"},
    {"hardware", "AndroidBitmap_lockPixels() failed ! error=-1"},
    {"argb8888", null}, // the accepted format logs nothing
  };

  /** liblog's line: tag, priority letter, date and time, process and thread ids, the message. */
  private static Pattern errorLine(String message) {
    return Pattern.compile("Kestrune E \\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d +\\d+ +\\d+ " + Pattern.quote(message));
  }

  private RejectedBitmapsTest() {}

  public static void main(String[] args) throws Exception {
    if (args.length == 2 && args[0].equals("--child")) {
      child(args[1]);
      return;
    }
    for (String[] testCase : CASES) {
      runChild(testCase[0], testCase[1]);
    }
    Check.finish();
  }

  private static void runChild(String name, String expectedMessage) throws IOException, InterruptedException {
    List<String> command = new ArrayList<>();
    command.add(System.getProperty("java.home") + "/bin/java");
    command.add("-Xcheck:jni");
    command.add("-Djava.library.path=" + System.getProperty("java.library.path"));
    command.add("-cp");
    command.add(System.getProperty("java.class.path"));
    command.add(RejectedBitmapsTest.class.getName());
    command.add("--child");
    command.add(name);
    Process process = new ProcessBuilder(command).redirectOutput(ProcessBuilder.Redirect.INHERIT).start();
    process.getOutputStream().close();
    String stderr = readAll(process.getErrorStream());
    int status = process.waitFor();

    Check.equal(0, status, name + ": child checks passed");
    List<String> lines = Arrays.asList(stderr.split("\n", -1));
    int begin = lines.indexOf(BEGIN);
    int end = lines.indexOf(END);
    if (!Check.that(begin >= 0 && end > begin, name + ": child stderr has both markers")) {
      System.out.println("child stderr:\n" + stderr);
      return;
    }
    List<String> logged = lines.subList(begin + 1, end);
    boolean matches = expectedMessage == null ? logged.isEmpty()
        : logged.size() == 1 && errorLine(expectedMessage).matcher(logged.get(0)).matches();
    String expected = expectedMessage == null ? "nothing" : "one error line '" + expectedMessage + "'";
    Check.that(matches, name + ": logged " + expected + (matches ? "" : ", got " + logged));
  }

  private static String readAll(InputStream in) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    in.transferTo(bytes);
    return bytes.toString(StandardCharsets.UTF_8);
  }

  // --- In the child JVM -------------------------------------------------

  private static void child(String name) throws ReflectiveOperationException {
    Bitmap source = Reference.randomBitmap(new Random(name.hashCode()), 13, 7);
    Bitmap bitmap;
    switch (name) {
      case "rgb565":
        bitmap = source.copy(Bitmap.Config.RGB_565, true);
        break;
      case "alpha8":
        bitmap = source.copy(Bitmap.Config.ALPHA_8, true);
        break;
      case "hardware":
        bitmap = source.copy(Bitmap.Config.HARDWARE, false);
        break;
      default:
        bitmap = source;
    }
    byte[] before = pixelMemory(bitmap).clone();
    if (name.equals("recycled")) {
      bitmap.recycle();
    }

    System.err.println(BEGIN);
    Effect.apply(bitmap);
    System.err.println(END);

    byte[] after = pixelMemory(bitmap);
    if (name.equals("argb8888")) {
      Check.that(!Arrays.equals(before, after), name + ": the pixels were converted");
    } else {
      Check.that(Arrays.equals(before, after), name + ": the pixel memory is unchanged");
    }
    Check.that(!bitmap.isLocked(), name + ": the bitmap is not left locked");
    Check.finish();
  }

  // Read through the field: a recycled bitmap no longer lets its pixels be copied.
  private static byte[] pixelMemory(Bitmap bitmap) throws ReflectiveOperationException {
    Field field = Bitmap.class.getDeclaredField("mBuffer");
    field.setAccessible(true);
    ByteBuffer buffer = ((ByteBuffer) field.get(bitmap)).duplicate();
    buffer.clear();
    byte[] bytes = new byte[buffer.remaining()];
    buffer.get(bytes);
    return bytes;
  }
}

// SPDX-License-Identifier: Apache-2.0
package kestrune.tests;

import android.graphics.Bitmap;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.StringWriter;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Random;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;

/**
 * The README's Java and Kotlin code blocks, read from README.md as the test
 * runs, so the README cannot drift from what compiles. Every block compiles
 * against the host android.graphics.Bitmap and the compile-time stand-ins of
 * the other platform classes it names; then the README's own
 * KestruneActivity, Java's and Kotlin's, in a child JVM where it comes first
 * on the class path, binds its native method and guards it as the README
 * says. The Java class is the one the AAR holds: its block must be
 * jni/KestruneActivity.java.in, word for word. Kotlin's is an object, whose
 * native method is an instance method of its INSTANCE, with the guard a
 * top-level extension of Bitmap (a static method of the file's class).
 *
 * <p>A Java block that declares a package is a source file; any other Java
 * block is a list of class members (methods), compiled inside a class that
 * imports what such members use. A Kotlin block is a source file when it
 * declares a package; one that does not is a Gradle build script and is not
 * compiled. The README's package prefix, com.acme, is replaced by the one
 * the library was built for.
 *
 * <p>usage: ReadmeSnippetsTest README.md JAVA_PACKAGE STAND_IN_JAR CLASS_TEMPLATE [KOTLINC KOTLIN_STDLIB_JAR]
 *
 * <p>or, to check a compiled KestruneActivity on its own (the AAR's classes.jar
 * first on the class path): ReadmeSnippetsTest --run JAVA_PACKAGE CLASSES
 */
public final class ReadmeSnippetsTest {
  private static final String README_PACKAGE = "com.acme.android.kestrune";
  private static final Pattern FENCE = Pattern.compile("^```(\\w*)\\s*$");
  private static final Pattern PACKAGE = Pattern.compile("^package\\s+([\\w.]+)", Pattern.MULTILINE);
  private static final Pattern TYPE =
      Pattern.compile("^(?:(?:public|final|abstract)\\s+)*(?:class|interface|enum)\\s+(\\w+)", Pattern.MULTILINE);
  private static final String[] MEMBER_IMPORTS = {
    "android.graphics.Bitmap",
    "android.graphics.BitmapFactory",
    "android.graphics.ImageDecoder",
    "android.view.View",
    "android.widget.ImageView",
    "java.io.File",
    "java.io.IOException",
    "java.util.concurrent.Executor",
  };

  private ReadmeSnippetsTest() {}

  /** A fenced code block: its language, the README line it starts on, and its text. */
  static final class Block {
    final String language;
    final int line;
    final String text;

    Block(String language, int line, String text) {
      this.language = language;
      this.line = line;
      this.text = text;
    }
  }

  public static void main(String[] args) throws Exception {
    if (args.length == 3 && args[0].equals("--run")) {
      runReadmeActivity(args[1], args[2]);
      return;
    }
    Path readme = Paths.get(args[0]);
    String javaPackage = args[1];
    Path standIns = Paths.get(args[2]);
    String template = new String(Files.readAllBytes(Paths.get(args[3])), StandardCharsets.UTF_8);
    List<Block> blocks = codeBlocks(Files.readAllLines(readme, StandardCharsets.UTF_8));
    Path work = Files.createTempDirectory("kestrune-readme");
    try {
      String classPath = standIns + File.pathSeparator + System.getProperty("java.class.path");
      Path javaClasses = compileJava(blocks, javaPackage, template, classPath, work);
      if (javaClasses != null) {
        runChild(javaClasses, classPath, javaPackage, "Java");
      }
      if (args.length == 6) {
        Path kotlinClasses = compileKotlin(blocks, javaPackage, classPath, Paths.get(args[4]), work);
        if (kotlinClasses != null) {
          runChild(kotlinClasses, args[5] + File.pathSeparator + classPath, javaPackage, "Kotlin");
        }
      } else {
        System.out.println("SKIP the Kotlin blocks: no kotlinc given");
      }
    } finally {
      try (Stream<Path> paths = Files.walk(work)) {
        for (Path path : paths.sorted(Comparator.reverseOrder()).collect(Collectors.toList())) {
          Files.delete(path);
        }
      }
    }
    Check.finish();
  }

  static List<Block> codeBlocks(List<String> lines) {
    List<Block> blocks = new ArrayList<>();
    for (int i = 0; i < lines.size(); i++) {
      Matcher open = FENCE.matcher(lines.get(i).trim());
      if (!open.matches()) {
        continue;
      }
      int start = i + 1;
      int end = start;
      while (end < lines.size() && !lines.get(end).trim().equals("```")) {
        end++;
      }
      String indent = lines.get(i).substring(0, lines.get(i).indexOf('`'));
      StringBuilder text = new StringBuilder();
      for (String line : lines.subList(start, Math.min(end, lines.size()))) {
        text.append(line.startsWith(indent) ? line.substring(indent.length()) : line).append('\n');
      }
      blocks.add(new Block(open.group(1), start + 1, text.toString()));
      i = end;
    }
    return blocks;
  }

  private static String forThisBuild(String text, String javaPackage) {
    return text.replace(README_PACKAGE, javaPackage);
  }

  /**
   * Compiles every Java block; returns the class folder, or null when they do
   * not compile. The block of KestruneActivity must be the AAR's source.
   */
  private static Path compileJava(List<Block> blocks, String javaPackage, String template, String classPath,
      Path work) throws IOException {
    Path sources = work.resolve("java-src");
    Path classes = Files.createDirectories(work.resolve("java-classes"));
    List<String> options = Arrays.asList("--release", "11", "-encoding", "UTF-8", "-Xlint:all", "-Werror", "-cp",
        classPath, "-d", classes.toString());
    List<String> files = new ArrayList<>();
    boolean declaresActivity = false;
    for (Block block : blocks) {
      if (!block.language.equals("java")) {
        continue;
      }
      String text = forThisBuild(block.text, javaPackage);
      String header = "// README.md line " + block.line + "\n";
      Matcher pkg = PACKAGE.matcher(text);
      Path file;
      if (pkg.find()) {
        Matcher type = TYPE.matcher(text);
        if (!Check.that(type.find(), "README.md line " + block.line + ": a source file declares a class")) {
          return null;
        }
        if (type.group(1).equals("KestruneActivity") && pkg.group(1).equals(javaPackage)) {
          declaresActivity = true;
          String source = template.replaceFirst("^// SPDX-License-Identifier: [^\n]*\n", "")
              .replace("@KESTRUNE_JAVA_PACKAGE@", javaPackage);
          Check.that(text.equals(source), "README.md line " + block.line
              + ": KestruneActivity is jni/KestruneActivity.java.in, the class the AAR holds"
              + (text.equals(source) ? "" : firstDifference(text, source)));
        }
        file = sources.resolve(pkg.group(1).replace('.', '/')).resolve(type.group(1) + ".java");
      } else {
        String name = "Members" + block.line;
        StringBuilder unit = new StringBuilder("package kestrune.readme;\n");
        for (String imported : MEMBER_IMPORTS) {
          unit.append("import ").append(imported).append(";\n");
        }
        unit.append("import ").append(javaPackage).append(".KestruneActivity;\n");
        unit.append("final class ").append(name).append(" {\n");
        header = unit.toString() + header;
        text = text + "}\n";
        file = sources.resolve("kestrune/readme").resolve(name + ".java");
      }
      Files.createDirectories(file.getParent());
      Files.write(file, (header + text).getBytes(StandardCharsets.UTF_8));
      files.add(file.toString());
    }
    Check.that(declaresActivity, "README.md has the Java KestruneActivity");
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    StringWriter diagnostics = new StringWriter();
    boolean compiled = javac.getTask(diagnostics, null, null, options, null,
        javac.getStandardFileManager(null, null, StandardCharsets.UTF_8).getJavaFileObjectsFromStrings(files))
        .call();
    Check.that(compiled, "the README's " + files.size() + " Java blocks compile"
        + (compiled ? "" : ":\n" + diagnostics));
    return compiled ? classes : null;
  }

  private static String firstDifference(String readme, String source) {
    String[] a = readme.split("\n", -1);
    String[] b = source.split("\n", -1);
    for (int i = 0; i < Math.max(a.length, b.length); i++) {
      String x = i < a.length ? a[i] : "(end)";
      String y = i < b.length ? b[i] : "(end)";
      if (!x.equals(y)) {
        return String.format(" (its line %d reads '%s', the source's '%s')", i + 1, x, y);
      }
    }
    return "";
  }

  /** Compiles every Kotlin block with kotlinc; returns the class folder, or null when they do not compile. */
  private static Path compileKotlin(List<Block> blocks, String javaPackage, String classPath, Path kotlinc,
      Path work) throws IOException, InterruptedException {
    Path sources = Files.createDirectories(work.resolve("kotlin-src"));
    Path classes = Files.createDirectories(work.resolve("kotlin-classes"));
    List<String> files = new ArrayList<>();
    for (Block block : blocks) {
      if (block.language.equals("kotlin") && PACKAGE.matcher(block.text).find()) {
        Path file = sources.resolve("Block" + block.line + ".kt");
        Files.write(file, ("// README.md line " + block.line + "\n" + forThisBuild(block.text, javaPackage))
            .getBytes(StandardCharsets.UTF_8));
        files.add(file.toString());
      }
    }
    if (!Check.that(!files.isEmpty(), "README.md has Kotlin blocks")) {
      return null;
    }
    List<String> command = new ArrayList<>(
        Arrays.asList(kotlinc.toString(), "-Werror", "-cp", classPath, "-d", classes.toString()));
    command.addAll(files);
    Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
    process.getOutputStream().close();
    ByteArrayOutputStream output = new ByteArrayOutputStream();
    process.getInputStream().transferTo(output);
    boolean compiled = process.waitFor() == 0;
    Check.that(compiled, "the README's " + files.size() + " Kotlin blocks compile"
        + (compiled ? "" : ":\n" + output.toString(StandardCharsets.UTF_8)));
    return compiled ? classes : null;
  }

  /** Runs the README's KestruneActivity from readmeClasses, ahead of the rest of the class path. */
  private static void runChild(Path readmeClasses, String classPath, String javaPackage, String language)
      throws IOException, InterruptedException {
    List<String> command = Arrays.asList(System.getProperty("java.home") + "/bin/java", "-Xcheck:jni",
        "-Djava.library.path=" + System.getProperty("java.library.path"), "-cp",
        readmeClasses + File.pathSeparator + classPath, ReadmeSnippetsTest.class.getName(), "--run", javaPackage,
        readmeClasses.toString());
    Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
    process.getOutputStream().close();
    ByteArrayOutputStream output = new ByteArrayOutputStream();
    process.getInputStream().transferTo(output);
    String text = output.toString(StandardCharsets.UTF_8);
    int status = process.waitFor();
    System.out.print(text.replaceAll("(?m)^(PASS|FAIL) ", "$1 " + language + ": ").replaceAll("(?m)^(?=.)", "  "));
    Check.that(status == 0 && !text.contains("WARNING in native method"),
        "the README's " + language + " KestruneActivity passes its checks in a JVM");
  }

  // --- In the child JVM: the README's KestruneActivity comes first on the class path.

  private static void runReadmeActivity(String javaPackage, String readmeClasses)
      throws ReflectiveOperationException, IOException {
    Class<?> activityClass = Class.forName(javaPackage + ".KestruneActivity");
    // A class is made as an app makes it; a Kotlin object is its INSTANCE.
    Object activity;
    try {
      activity = activityClass.getField("INSTANCE").get(null);
      System.out.println("KestruneActivity is an object: its INSTANCE");
    } catch (NoSuchFieldException e) {
      activity = activityClass.getDeclaredConstructor().newInstance();
    }
    Method effectNative = activityClass.getMethod("effectNative", Bitmap.class);
    String from = activityClass.getProtectionDomain().getCodeSource().getLocation().getPath();
    Check.that(Paths.get(from).equals(Paths.get(readmeClasses)), "KestruneActivity is the README's (from " + from + ")");
    int modifiers = effectNative.getModifiers();
    Check.that(Modifier.isNative(modifiers) && !Modifier.isStatic(modifiers) && effectNative.getReturnType() == void.class,
        "effectNative is a native instance method returning nothing: " + effectNative);

    Bitmap bitmap = Reference.randomBitmap(new Random(3), 21, 5);
    int[] before = Reference.rawWords(bitmap);
    effectNative.invoke(activity, bitmap);
    Reference.matchesNegativeGray(before, bitmap, "effectNative on a mutable ARGB_8888 bitmap");

    Method guard = guardMethod(activityClass, javaPackage, Paths.get(readmeClasses));
    if (!Check.that(guard != null, "the guard toNegativeGray(Bitmap) is there")) {
      Check.finish();
      return;
    }
    System.out.println("the guard: " + guard);
    guardedConversions(activity, guard);
    Check.finish();
  }

  /**
   * Java's instance method toNegativeGray(Bitmap), or Kotlin's top-level
   * extension: a static method of the class Kotlin makes for the file.
   */
  private static Method guardMethod(Class<?> activityClass, String javaPackage, Path readmeClasses)
      throws IOException, ClassNotFoundException {
    try {
      return activityClass.getMethod("toNegativeGray", Bitmap.class);
    } catch (NoSuchMethodException e) {
      // Looked for below.
    }
    Path folder = readmeClasses.resolve(javaPackage.replace('.', '/'));
    if (!Files.isDirectory(folder)) {
      return null;
    }
    try (Stream<Path> files = Files.list(folder)) {
      for (Path file : files.sorted().collect(Collectors.toList())) {
        String name = file.getFileName().toString();
        if (!name.endsWith(".class")) {
          continue;
        }
        Class<?> candidate = Class.forName(javaPackage + "." + name.substring(0, name.length() - 6));
        try {
          Method method = candidate.getMethod("toNegativeGray", Bitmap.class);
          if (Modifier.isStatic(method.getModifiers())) {
            return method;
          }
        } catch (NoSuchMethodException e) {
          // Not this class.
        }
      }
    }
    return null;
  }

  private static void guardedConversions(Object activity, Method guard) throws ReflectiveOperationException {
    Random random = new Random(4);

    Bitmap mutable = Reference.randomBitmap(random, 17, 3);
    int[] before = Reference.rawWords(mutable);
    Bitmap result = (Bitmap) guard.invoke(activity, mutable);
    Check.that(result == mutable, "toNegativeGray converts a mutable ARGB_8888 bitmap in place");
    Reference.matchesNegativeGray(before, mutable, "toNegativeGray, mutable ARGB_8888");

    int[] colors = new int[17 * 3];
    Reference.randomBitmap(random, 17, 3).getPixels(colors, 0, 17, 0, 0, 17, 3);
    Bitmap[] sources = {
      Bitmap.createBitmap(colors, 17, 3, Bitmap.Config.ARGB_8888), // immutable
      Reference.randomBitmap(random, 17, 3).copy(Bitmap.Config.RGB_565, true),
      Reference.randomBitmap(random, 17, 3).copy(Bitmap.Config.HARDWARE, false),
    };
    for (Bitmap source : sources) {
      String what = "toNegativeGray, " + source.getConfig() + (source.isMutable() ? "" : " immutable");
      // Seen through an ARGB_8888 copy, the one view every config allows.
      int[] sourceWords = Reference.rawWords(source.copy(Bitmap.Config.ARGB_8888, true));
      result = (Bitmap) guard.invoke(activity, source);
      Check.that(result != source && result.getConfig() == Bitmap.Config.ARGB_8888 && result.isMutable(),
          what + ": returns a mutable ARGB_8888 copy");
      Reference.matchesNegativeGray(sourceWords, result, what + ": the copy");
      Check.that(Arrays.equals(sourceWords, Reference.rawWords(source.copy(Bitmap.Config.ARGB_8888, true))),
          what + ": the bitmap itself is left as it was");
    }

    Bitmap recycled = Reference.randomBitmap(random, 4, 4);
    recycled.recycle();
    try {
      guard.invoke(activity, recycled);
      Check.that(false, "toNegativeGray refuses a recycled bitmap");
    } catch (InvocationTargetException e) {
      Check.that(e.getCause() instanceof IllegalArgumentException,
          "toNegativeGray refuses a recycled bitmap (" + e.getCause() + ")");
    }
  }
}

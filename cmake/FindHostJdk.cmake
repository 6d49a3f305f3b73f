# The host JDK: javac and java for the Java side, jni.h for the library.
# A JDK is found from JAVA_HOME, else from the javac on PATH.
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(KESTRUNE_JAVAC javac REQUIRED)
  get_filename_component(kestrune_javac_real "${KESTRUNE_JAVAC}" REALPATH)
  get_filename_component(kestrune_jdk "${kestrune_javac_real}" DIRECTORY)
  get_filename_component(kestrune_jdk "${kestrune_jdk}" DIRECTORY)
  set(ENV{JAVA_HOME} "${kestrune_jdk}")
endif()
if(CMAKE_CROSSCOMPILING)
  # A cross build takes only the JDK's headers: jni.h and the Linux
  # jni_md.h do not depend on the CPU, and FindJNI does not look outside
  # the target's root.
  set(JNI_INCLUDE_DIRS "$ENV{JAVA_HOME}/include" "$ENV{JAVA_HOME}/include/linux")
  if(NOT EXISTS "$ENV{JAVA_HOME}/include/jni.h" OR NOT EXISTS "$ENV{JAVA_HOME}/include/linux/jni_md.h")
    message(FATAL_ERROR "No jni.h and linux/jni_md.h under JAVA_HOME=$ENV{JAVA_HOME}/include")
  endif()
  return()
endif()
find_package(Java 11 REQUIRED COMPONENTS Runtime Development)
# Only the headers are needed: the JVM that loads the library is a process
# of its own.
find_package(JNI REQUIRED COMPONENTS JVM)

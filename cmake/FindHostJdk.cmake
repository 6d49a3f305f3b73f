# The host JDK: javac and java for the Java side, jni.h for the library.
# A JDK is found from JAVA_HOME, else from the javac on PATH.
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(KESTRUNE_JAVAC javac REQUIRED)
  get_filename_component(kestrune_javac_real "${KESTRUNE_JAVAC}" REALPATH)
  get_filename_component(kestrune_jdk "${kestrune_javac_real}" DIRECTORY)
  get_filename_component(kestrune_jdk "${kestrune_jdk}" DIRECTORY)
  set(ENV{JAVA_HOME} "${kestrune_jdk}")
endif()
find_package(Java 11 REQUIRED COMPONENTS Runtime Development)
# Only the headers are needed: the JVM that loads the library is a process
# of its own.
find_package(JNI REQUIRED COMPONENTS JVM)

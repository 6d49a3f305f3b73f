# SPDX-License-Identifier: Apache-2.0
# The host JDK, for the Java side: javac, jar and java. A JDK is found from
# JAVA_HOME, else from the javac on PATH. (jni.h comes from the platform's
# own headers, not from the JDK.)
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(KESTRUNE_JAVAC javac REQUIRED)
  get_filename_component(kestrune_javac_real "${KESTRUNE_JAVAC}" REALPATH)
  get_filename_component(kestrune_jdk "${kestrune_javac_real}" DIRECTORY)
  get_filename_component(kestrune_jdk "${kestrune_jdk}" DIRECTORY)
  set(ENV{JAVA_HOME} "${kestrune_jdk}")
endif()
find_package(Java 11 REQUIRED COMPONENTS Runtime Development)

# SPDX-License-Identifier: Apache-2.0
# kestrune_read_facts(FILE PREFIX): reads the "name = value" (or
# "name := value") lines of a fact file written for make, such as
# android/abis.txt or jni/flags.mk, into variables PREFIX<name>, each value
# a CMake list of its words. "#" lines and blank lines are skipped.
function(kestrune_read_facts file prefix)
  file(STRINGS "${file}" lines REGEX "^[A-Za-z0-9_.-]+[ \t]*:?=")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([A-Za-z0-9_.-]+)[ \t]*:?=[ \t]*(.*)$" matched "${line}")
    string(STRIP "${CMAKE_MATCH_2}" value)
    separate_arguments(value UNIX_COMMAND "${value}")
    set(${prefix}${CMAKE_MATCH_1} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

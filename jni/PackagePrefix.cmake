# SPDX-License-Identifier: Apache-2.0
# The app's reverse-domain package prefix. The native method's class is
# <prefix>.android.kestrune.KestruneActivity, and the exported symbol spells
# that name, so the prefix is fixed at build time.
set(KESTRUNE_PACKAGE_PREFIX "com.example" CACHE STRING
    "Reverse-domain prefix of the app's Java package, e.g. com.example or com.my_co2")

# Each component must be a Java identifier, kept to ASCII letters, digits
# and underscores: JNI spells digits as they are and an underscore as "_1",
# while "$" and other characters would need escapes the build does not
# write. Keywords, the literals and "_" alone are not identifiers.
# jni/Android.mk applies the same rule.
set(KESTRUNE_JAVA_RESERVED_WORDS
    abstract assert boolean break byte case catch char class const continue default do double else enum
    extends final finally float for goto if implements import instanceof int interface long native new
    package private protected public return short static strictfp super switch synchronized this throw
    throws transient try void volatile while true false null _)

# Sets ${out_var} to why ${prefix} cannot be a package prefix, or to ""
# when it can.
function(kestrune_package_prefix_error prefix out_var)
  set(reason "")
  if(prefix STREQUAL "")
    set(reason "it is empty")
  elseif(NOT prefix MATCHES "^[A-Za-z0-9_.]+$")
    set(reason "it may contain only ASCII letters, digits, underscores and dots")
  elseif(prefix MATCHES "^\\.|\\.\\.|\\.$")
    set(reason "it has an empty component")
  else()
    string(REPLACE "." ";" components "${prefix}")
    foreach(component IN LISTS components)
      if(component MATCHES "^[0-9]")
        set(reason "component '${component}' starts with a digit")
        break()
      endif()
    endforeach()
    if(reason STREQUAL "")
      foreach(component IN LISTS components)
        if(component IN_LIST KESTRUNE_JAVA_RESERVED_WORDS)
          set(reason "component '${component}' is a Java keyword or literal")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${out_var} "${reason}" PARENT_SCOPE)
endfunction()

kestrune_package_prefix_error("${KESTRUNE_PACKAGE_PREFIX}" kestrune_prefix_error)
if(NOT kestrune_prefix_error STREQUAL "")
  message(FATAL_ERROR
    "KESTRUNE_PACKAGE_PREFIX='${KESTRUNE_PACKAGE_PREFIX}' is not a Java package prefix: "
    "${kestrune_prefix_error}. Use Java identifiers of ASCII letters, digits and underscores, separated "
    "by dots (for example com.example or com.my_co2).")
endif()

set(KESTRUNE_JAVA_PACKAGE "${KESTRUNE_PACKAGE_PREFIX}.android.kestrune")
# The JNI short name: "_" becomes "_1" first, then each "." becomes "_".
string(REPLACE "_" "_1" KESTRUNE_JNI_PREFIX "${KESTRUNE_PACKAGE_PREFIX}")
string(REPLACE "." "_" KESTRUNE_JNI_PREFIX "${KESTRUNE_JNI_PREFIX}")
string(REPLACE "." "/" KESTRUNE_JAVA_PACKAGE_DIR "${KESTRUNE_JAVA_PACKAGE}")
set(KESTRUNE_JNI_SYMBOL "Java_${KESTRUNE_JNI_PREFIX}_android_kestrune_KestruneActivity_effectNative")

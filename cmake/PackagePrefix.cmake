# The app's reverse-domain package prefix. The native method's class is
# <prefix>.android.kestrune.KestruneActivity, and the exported symbol spells
# that name, so the prefix is fixed at build time.
set(KESTRUNE_PACKAGE_PREFIX "com.example" CACHE STRING
    "Reverse-domain prefix of the app's package, e.g. com.example (letters only in each component)")

# Letters only: JNI would escape digits and underscores in the symbol name,
# and the library spells the name without escapes.
if(NOT KESTRUNE_PACKAGE_PREFIX MATCHES "^[A-Za-z]+(\\.[A-Za-z]+)*$")
  message(FATAL_ERROR
    "KESTRUNE_PACKAGE_PREFIX='${KESTRUNE_PACKAGE_PREFIX}' is not a package prefix made of letters-only "
    "components separated by dots (for example com.example).")
endif()

set(KESTRUNE_JAVA_PACKAGE "${KESTRUNE_PACKAGE_PREFIX}.android.kestrune")
string(REPLACE "." "_" KESTRUNE_JNI_PREFIX "${KESTRUNE_PACKAGE_PREFIX}")
string(REPLACE "." "/" KESTRUNE_JAVA_PACKAGE_DIR "${KESTRUNE_JAVA_PACKAGE}")
set(KESTRUNE_JNI_SYMBOL "Java_${KESTRUNE_JNI_PREFIX}_android_kestrune_KestruneActivity_effectNative")

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fails when the code of one function calls another function: bl/blx (ARM,
# Thumb, AArch64), call (x86), blr or an indirect branch through a register,
# a PLT entry, or a plain branch out of the function (a tail call). Used to
# show that a row kernel calls no library routine (such as __aeabi_uidiv)
# for its pixels.
#
# Usage: check_no_calls.sh --library PATH --function NAME [--objdump PROGRAM]
#   PATH:    an object file or shared library
#   NAME:    the symbol (mangled for C++) or its demangled name without
#            the parameter list
#   PROGRAM: objdump that reads PATH's architecture (default: objdump;
#            llvm-objdump reads every architecture)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/options.sh"
library=
function=
objdump=objdump


options_parse --library= --function= --objdump= -- "$@"
[[ -n "$library" && -n "$function" ]] || options_refuse "needs --library and --function"
[[ -f "$library" ]] || { echo "FAIL: no such file: $library" >&2; exit 1; }
command -v "$objdump" >/dev/null || { echo "FAIL: no objdump program: $objdump" >&2; exit 2; }

# The lines of one function in objdump -d output: from its "<NAME>:" header
# to the next header. $2 is NAME as objdump prints it.
function_lines() {
  awk -v name="$2" '
    /^[0-9a-f]+ <.*>:$/ { inside = ($0 ~ ("<" name ">:$")) ; next }
    inside && NF > 0 { print }' <<<"$1"
}

disassembly=$("$objdump" -d -r --no-show-raw-insn "$library")
shown=$function
lines=$(function_lines "$disassembly" "$function")
if [[ -z "$lines" ]]; then
  # A demangled name: objdump -C prints it with its parameter list.
  disassembly=$("$objdump" -d -r -C --no-show-raw-insn "$library")
  shown=$(grep -Eo "<${function//[]\[.*^$]/\\&}\([^>]*\)>:$" <<<"$disassembly" | head -n 1 | sed 's/^<//; s/>:$//' || true)
  [[ -n "$shown" ]] && lines=$(function_lines "$disassembly" "$(sed 's/[]\[().*^$+?|{}]/\\&/g' <<<"$shown")")
fi
[[ -n "$lines" ]] || { echo "FAIL: no function $function in $library" >&2; exit 1; }

# After the address come the mnemonic and the operands; branch targets are
# annotated as <symbol+offset>. In an object file a call's target is still
# a relocation (-r prints it after the instruction), and the branch itself
# seems to point into the function.
calls=$(awk -v self="$shown" '
  {
    sub(/^[ \t]*[0-9a-f]+:[ \t]*/, "")
    mnemonic = $1
    if (mnemonic ~ /^R_/) {
      if (mnemonic ~ /(CALL|JUMP|PLT)/) print "call by relocation: " $0
      next
    }
    sub(/\.(w|n)$/, "", mnemonic)
    target = ""
    if (match($0, /<[^>]*>/)) { target = substr($0, RSTART + 1, RLENGTH - 2); sub(/\+0x[0-9a-f]+$/, "", target) }
    if (mnemonic ~ /^(bl|blx|blr|call|callq|blraa|blrab)$/ || mnemonic ~ /^bl(x)?(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)$/) {
      print "call: " $0; next
    }
    if (target ~ /@plt$/) { print "PLT call: " $0; next }
    # bx/br through a register other than the link register: indirect jump.
    if (mnemonic ~ /^(bx|br)/ && $2 !~ /^(lr|x30)$/ && $0 !~ /\<lr\>/) { print "indirect branch: " $0; next }
    # A branch to another symbol: a tail call.
    if (mnemonic ~ /^(b|b\.[a-z]+|b(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)|cbn?z|tbn?z|jmp|jmpq)$/ &&
        target != "" && target != self) {
      print "branch out of the function: " $0
    }
  }' <<<"$lines")

if [[ -n "$calls" ]]; then
  echo "FAIL: $shown in $library calls other code:" >&2
  echo "$calls" >&2
  exit 1
fi
echo "ok: $shown ($(grep -cv "R_[A-Z0-9_]" <<<"$lines") instructions) calls nothing"

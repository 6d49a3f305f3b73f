# SPDX-License-Identifier: Apache-2.0
"""What the per-core models of the ARM and x86 kernels share: the fact
files' reader, a command that must succeed, the symbol of a row and a
disassembled function's instructions."""
import re
import subprocess
import sys

# The ABIs whose size_t is 64 bits wide (mangled 'm', else 'j').
ABIS_64 = ("arm64-v8a", "x86_64", "riscv64")


def read_facts(path):
    """The "name = value" (or ":=") lines of a fact file written for make
    (android/abis.txt, jni/flags.mk), each value as its list of words."""
    facts = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"^([A-Za-z0-9_.-]+)\s*:?=\s*(.*?)\s*$", line)
            if m:
                facts[m.group(1)] = m.group(2).split()
    return facts


def run(cmd, **kwargs):
    """cmd's standard output; any failure stops the model with its output."""
    result = subprocess.run(cmd, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"command failed: {' '.join(cmd)}\n{result.stdout}{result.stderr}")
    return result.stdout


def mangled_row(function, abi):
    """The symbol of kestrune::function(uint32_t*, size_t) on the ABI."""
    return f"_ZN8kestrune{len(function)}{function}EPj{'m' if abi in ABIS_64 else 'j'}"


def disassembled(objdump, library, symbol, comment):
    """(address, instruction) of one function of a shared library as objdump
    prints it, each instruction without its trailing comment (`comment`, the
    architecture's comment marker as a regular expression)."""
    text = run([objdump, "-d", "--no-show-raw-insn", f"--disassemble-symbols={symbol}", library])
    insns = []
    for line in text.splitlines():
        m = re.match(r"^\s*([0-9a-f]+):\s+(.*\S)\s*$", line)
        if m:
            insns.append((int(m.group(1), 16), re.sub(r"\s*" + comment + r".*$", "", m.group(2))))
    return insns

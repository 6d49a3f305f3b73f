# SPDX-License-Identifier: Apache-2.0
"""What the per-core models of the ARM and x86 kernels share: the fact
files' reader, a command that must succeed, and the symbol of a row."""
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

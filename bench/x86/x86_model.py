#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Per-core model of the x86 row kernels: compiles each kernel as the
Android x86 and x86_64 files are compiled (clang for the Android triples
with their ABI's flags, -O2), takes the main loop out of the assembly and
runs llvm-mca 19 on Intel and AMD core models. libyuv's SSSE3 gray row,
disassembled from this machine's libyuv, runs on the same models.

Two figures per kernel and core, in cycles per pixel:
  as compiled   llvm-mca's steady state of the loop clang emits;
  floor         the same loop's port bound: its busiest port's cycles as
                llvm-mca spreads the instructions over the ports (or the
                block reciprocal throughput, when higher), every dependency
                hidden.
The kernels' arithmetic is the cheapest exact form found for each
instruction set (CONTRIBUTING.md, "The x86 kernels at their floor"), and
every kernel, the AVX-VNNI one through its AVX2 emulation, is checked on
all 2^24 colours by the kernel tests, so the floor is that form's. Read
the figures as +-30%, as the ARM model's: they compare kernels, they do not
time CPUs. Writes the figures as JSON too (--json) for the benchmark's
table of CPU classes.

usage: x86_model.py --root DIR --build DIR --compiler clang-N [--compiler clang-N ...]
                    [--libyuv SO] [--json FILE]
"""
import argparse
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from model_common import disassembled, mangled_row, read_facts, run  # noqa: E402

MCA = "llvm-mca-19"
OBJDUMP = "llvm-objdump-19"
ITERATIONS = 400

# (label, -mcpu) of the cores modelled: Intel's client cores without
# AVX-512 (Alder Lake's P-core, and Skylake for the many before it), AMD's
# Zen 3 (this project's machine) and Zen 4 (AVX-512 on 256-bit units).
CORES = [("Skylake", "skylake"), ("AlderLake-P", "alderlake"), ("IceLake-SP", "icelake-server"), ("Zen3", "znver3"),
         ("Zen4", "znver4")]

# (kernel, source, row function, ABIs, what a core needs to run it)
KERNELS = [
    ("Ssse3", "effect_ssse3.cpp", "effectRowSsse3", ("x86", "x86_64"), set()),
    ("Avx2", "effect_avx2.cpp", "effectRowAvx2", ("x86", "x86_64"), set()),
    ("AvxVnni", "effect_avxvnni.cpp", "effectRowAvxVnni", ("x86", "x86_64"), {"avxvnni"}),
    ("Avx512", "effect_avx512.cpp", "effectRowAvx512", ("x86_64",), {"avx512"}),
    ("Avx512Vnni", "effect_avx512.cpp", "effectRowAvx512Vnni", ("x86_64",), {"avx512"}),
]
# What each core model's CPU has beyond AVX2: Skylake (client) and Zen 3
# neither; Alder Lake AVX-VNNI and no AVX-512; Ice Lake (server) and Zen 4
# AVX-512 with VNNI and no AVX-VNNI. A kernel is modelled only on the cores
# that run it.
CORE_FEATURES = {"Skylake": set(), "AlderLake-P": {"avxvnni"}, "IceLake-SP": {"avx512"}, "Zen3": set(),
                 "Zen4": {"avx512"}}
LIBYUV_ROW = "ARGBGrayRow_SSSE3"


def abi_flags(root, abi):
    """clang's flags for an Android x86 ABI as the build descriptions give
    them: the library's flags, the ABI's target and flags, the sysroot's."""
    table = read_facts(os.path.join(root, "android", "abis.txt"))
    library = read_facts(os.path.join(root, "jni", "flags.mk"))
    fact = lambda name: table.get(name, [])
    flags = [f"--target={''.join(fact(f'abi.{abi}.triple') + fact(f'abi.{abi}.api'))}"] + fact(f"abi.{abi}.cflags")
    flags += library["kestrune_cflags"] + library["kestrune_cppflags"] + ["-O2", "-fPIC", "-DNDEBUG", "-Werror"]
    flags += fact("sysroot.cflags") + fact(f"sysroot.{abi}.cflags")
    if abi == "x86":
        flags += library["kestrune_x86_cflags"]
    return flags


def compile_kernel(root, build, compiler, source, abi):
    out = os.path.join(build, f"{source}.{compiler}.{abi}.s")
    clang = f"/usr/lib/llvm-{compiler.split('-', 1)[1]}/bin/clang++"
    run([clang] + abi_flags(root, abi) + ["-I", os.path.join(root, "jni"), "-DKESTRUNE_JNI_PREFIX=com_example",
                                          "-S", "-o", out, os.path.join(root, "jni", source)])
    with open(out) as f:
        return f.read()


JUMP = re.compile(r"^j[a-z]+\s+([.\w$]+)$")
LABEL = re.compile(r"^([.\w$]+):")


def function_items(asm, symbol):
    """(label, None) and (None, instruction) of one function of clang -S
    output, comments and directives dropped."""
    lines = asm.splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith(symbol + ":")), None)
    if start is None:
        sys.exit(f"no function {symbol} in the assembly")
    items = []
    for raw in lines[start + 1:]:
        if raw.startswith(".Lfunc_end"):
            break
        line = re.sub(r"#.*$", "", raw).strip()
        label = LABEL.match(line)
        if label:
            items.append((label.group(1), None))
            continue
        if line and not line.startswith("."):
            items.append((None, line))
    return items


def stored_bytes(insn):
    """Bytes a vector store writes (0 for other instructions)."""
    m = re.match(r"^v?mov(?:dqu|dqa|ups|aps|dqu32|dqu64|dqa32|dqa64)\s+%([xyz])mm\d+,\s*\S*\(", insn)
    return {"x": 16, "y": 32, "z": 64}[m.group(1)] if m else 0


def main_loop(items):
    """The loop that stores the most per iteration: a label and a later
    jump back to it with no label between them that a jump inside targets."""
    best = None
    for j, (_, insn) in enumerate(items):
        m = insn and JUMP.match(insn)
        if not m:
            continue
        starts = [i for i, (label, _) in enumerate(items[:j]) if label == m.group(1)]
        if not starts:
            continue
        body = [i for _, i in items[starts[-1]:j + 1] if i]
        if any(i.startswith("call") for i in body):
            continue
        stored = sum(stored_bytes(i) for i in body)
        if stored and (best is None or stored > best[1]):
            best = (body, stored)
    if best is None:
        sys.exit("no loop that stores vectors found")
    return best[0], best[1] // 4


def libyuv_loop(library):
    """libyuv's SSSE3 gray row, disassembled, its backward jump to a label."""
    insns = disassembled(OBJDUMP, library, LIBYUV_ROW, "#")
    for index, (address, insn) in enumerate(insns):
        m = re.match(r"^(j[a-z]+)\s+0x([0-9a-f]+)", insn)
        if m and int(m.group(2), 16) < address:
            start = next(i for i, (a, _) in enumerate(insns) if a == int(m.group(2), 16))
            body = [i for _, i in insns[start:index]] + [f"{m.group(1)} .Lloop"]
            body = [".Lloop:"] + body
            stored = sum(stored_bytes(i) for i in body)
            return body, stored // 4
    sys.exit(f"{LIBYUV_ROW}: no loop found in {library}")


def mca(triple, cpu, body):
    cmd = [MCA, f"-mtriple={triple}", f"-mcpu={cpu}", f"-iterations={ITERATIONS}"]
    result = subprocess.run(cmd, input="\n".join(body) + "\n", capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed:\n{result.stderr}\n" + "\n".join(body))
    cycles = int(re.search(r"Total Cycles:\s+(\d+)", result.stdout).group(1))
    throughput = float(re.search(r"Block RThroughput:\s+([\d.]+)", result.stdout).group(1))
    pressure = re.search(r"Resource pressure per iteration:\n.*\n(.*)\n", result.stdout).group(1)
    busiest = max(float(p) for p in pressure.split() if p != "-")
    return cycles / ITERATIONS, max(throughput, busiest)


VECTOR_OP = re.compile(r"%[xyz]mm")


def figures(triple, body, pixels, needs):
    """Per core that runs the kernel: (as compiled, floor) in cycles per
    pixel; and the vector instructions per pixel besides loads and stores."""
    cores = {}
    for label, cpu in CORES:
        if needs <= CORE_FEATURES[label]:
            compiled, floor = mca(triple, cpu, body)
            cores[label] = (compiled / pixels, floor / pixels)
    vector = [i for i in body if VECTOR_OP.search(i) and not stored_bytes(i) and not re.match(r"^v?mov", i)]
    return cores, len(vector) / pixels


def cell(value):
    if value is None:
        return f"{'-':>18}"
    compiled, floor = value
    gap = compiled / floor - 1 if floor else 0
    return f"{f'{compiled:.2f} / {floor:.2f}':>13}{f'{gap:+.0%}':>5}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--compiler", action="append", required=True)
    parser.add_argument("--libyuv")
    parser.add_argument("--json")
    args = parser.parse_args()
    os.makedirs(args.build, exist_ok=True)
    out = {}
    for compiler in args.compiler:
        print(f"\nx86 kernels as {compiler} compiles the Android files, llvm-mca 19: cycles per pixel, "
              "as compiled / floor (the loop's port bound) and how far above it; vector instructions "
              "per pixel besides loads and stores; - where the core cannot run the kernel")
        header = f"  {'kernel (ABI)':<24}{'vec/px':>7}" + "".join(f"{label:>18}" for label, _ in CORES)
        print(header)
        for kernel, source, function, abis, needs in KERNELS:
            for abi in abis:
                asm = compile_kernel(args.root, args.build, compiler, source, abi)
                body, pixels = main_loop(function_items(asm, mangled_row(function, abi)))
                triple = "i686" if abi == "x86" else "x86_64"
                loop = [".Lloop:"] + body[:-1] + [re.sub(r"\S+$", ".Lloop", body[-1])]
                cores, vector = figures(triple, loop, pixels, needs)
                line = f"  {kernel + ' (' + abi + ')':<24}{vector:>7.2f}"
                for label, _ in CORES:
                    line += cell(cores.get(label))
                print(line)
                out.setdefault(compiler, {})[f"{kernel}/{abi}"] = {
                    label: {"compiled": c, "floor": f} for label, (c, f) in cores.items()}
        if args.libyuv:
            body, pixels = libyuv_loop(args.libyuv)
            cores, vector = figures("x86_64", body, pixels, set())
            line = f"  {'libyuv (not exact)':<24}{vector:>7.2f}"
            for label, _ in CORES:
                line += cell(cores.get(label))
            print(line)
            out.setdefault(compiler, {})["libyuv"] = {label: {"compiled": c, "floor": f} for label, (c, f) in cores.items()}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()

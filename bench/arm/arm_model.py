#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Per-core model of the ARM row kernels: compiles each kernel as an Android
build does (clang for the Android triples, the release level -O2), takes the
steady-state loop out of the assembly, and runs llvm-mca on the cores phones
use. libyuv's gray rows, disassembled from Debian's arm64 package, run on the
same models. Figures are cycles and instructions per pixel; read them as
+-30%: they compare kernels, they do not time phones.

usage: arm_model.py --root DIR --build DIR [--libyuv-arm64 SO] [--libyuv-armhf SO]
"""
import argparse
import os
import re
import subprocess
import sys

CLANG = "clang++"
MCA14 = "llvm-mca"
MCA19 = "llvm-mca-19"
OBJDUMP = "llvm-objdump-19"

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


def build_flags(root):
    """The library's own flags (jni/flags.mk) and, per ARM ABI, clang's
    Android target at the ABI's oldest level with its instruction set and
    the default state of its code (android/abis.txt), at -O2: the NDK's
    release level for arm64 and ARM-state code, and the level both build
    descriptions ask for whatever the app's. The NDK builds Thumb code, its
    default on 32-bit ARM, at -Os in the NDKs that still build armeabi and
    at -Oz in later ones, so the 32-bit kernels are also shown at those
    levels: what a build would ship that lost the descriptions' -O2."""
    table = read_facts(os.path.join(root, "android", "abis.txt"))
    library = read_facts(os.path.join(root, "jni", "flags.mk"))
    common = library["kestrune_cflags"] + library["kestrune_cppflags"] + ["-Werror", "-fPIC", "-DNDEBUG"] + \
        table["sysroot.cflags"]
    abis = {}
    for abi in ("arm64-v8a", "armeabi-v7a", "armeabi"):
        fact = lambda field: table.get(f"abi.{abi}.{field}", [])
        target = "".join(fact("triple") + fact("api"))
        modes = fact("modes")
        abis[abi] = [f"--target={target}"] + fact("cflags") + fact("neon_cflags") + \
            (["-mthumb"] if modes and modes[0] == "thumb" else [])
    return common, abis


# (label, llvm-mca, -mcpu, in order?) per ABI. In-order cores issue in
# program order, so the figure as compiled is the one to trust there.
ARM64_CORES = [
    ("A53", MCA14, "cortex-a53", True),
    ("A55", MCA14, "cortex-a55", True),
    ("A55/19", MCA19, "cortex-a55", True),
    ("N1", MCA19, "neoverse-n1", False),
    ("V1", MCA19, "neoverse-v1", False),
]
ARMV7_CORES = [
    ("A9", MCA14, "cortex-a9", False),
    ("A57", MCA14, "cortex-a57", False),
]
TARGETS = {"A53": 6.5, "A55": 3.75, "N1": 1.8, "V1": 0.9, "A9": 5.0, "A57": 1.5}
DOTPROD_CORES = {"A55", "A55/19", "N1", "V1"}


def run(cmd, **kwargs):
    result = subprocess.run(cmd, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"command failed: {' '.join(cmd)}\n{result.stdout}{result.stderr}")
    return result.stdout


# --- Assembly parsing ----------------------------------------------------------

LABEL = re.compile(r"^([.\w$]+):")
BRANCH = re.compile(r"^(?:b(?:\.?(?:eq|ne|hs|cs|lo|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le))?(?:\.[wn])?"
                    r"|cbn?z|tbn?z)\s+(?:.*,\s*)?([.\w$]+)$")
CALL = re.compile(r"^(bl|blx)\b")


def instructions_of(lines):
    """(label or None, instruction text) from assembler lines, comments and
    directives dropped."""
    out = []
    for raw in lines:
        line = re.sub(r"(//|@).*$", "", raw).strip()
        if not line:
            continue
        label = LABEL.match(line)
        if label:
            out.append((label.group(1), None))
            line = line[label.end():].strip()
            if not line:
                continue
        if line.startswith("."):
            continue
        out.append((None, line))
    return out


def function_body(asm, symbol):
    """The assembler lines of one function of clang -S output."""
    lines = asm.splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith(symbol + ":")), None)
    if start is None:
        sys.exit(f"no function {symbol} in the assembly")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith(".Lfunc_end")), len(lines))
    return lines[start + 1:end]


def loops_of(items):
    """Loops without inner control flow: a label and a later branch back to
    it; branches inside may only leave the loop (exits, conditional returns)
    and labels inside may only be fallen into."""
    loops = []
    for j, (_, insn) in enumerate(items):
        if insn is None or not BRANCH.match(insn):
            continue
        target = BRANCH.match(insn).group(1)
        starts = [i for i, (label, _) in enumerate(items[:j]) if label == target]
        if not starts:
            continue
        inner = items[starts[-1]:j]
        inner_labels = {label for label, _ in inner if label}
        body = [i for _, i in inner if i is not None]
        if any(BRANCH.match(i) and BRANCH.match(i).group(1) in inner_labels for i in body):
            continue
        loops.append(body + [insn])
    return loops


VECTOR_BYTES = {"16b": 16, "8h": 16, "4s": 16, "2d": 16, "8b": 8, "4h": 8, "2s": 8, "1d": 8}
SCALAR_BYTES = {"q": 16, "d": 8, "x": 8, "s": 4, "w": 4, "r": 4, "h": 2, "b": 1}


def stored_bytes(insn):
    """Bytes one store instruction writes (0 for other instructions)."""
    mnemonic = insn.split()[0].lower()
    if re.match(r"^st[1-4]$", mnemonic):
        regs = re.search(r"\{([^}]*)\}", insn).group(1)
        arrangements = re.findall(r"\.(\w+)", regs)
        first, _, last = regs.partition("-")
        count = len(regs.split(",")) if not last else int(re.search(r"v(\d+)", last).group(1)) - int(
            re.search(r"v(\d+)", first).group(1)) + 1
        return count * VECTOR_BYTES[arrangements[0]]
    if re.match(r"^vst[1-4]\.", mnemonic):
        regs = re.search(r"\{([^}]*)\}", insn).group(1)
        return sum(16 if r.strip().startswith("q") else 8 for r in regs.split(","))
    if mnemonic in ("stp", "stnp"):
        return 2 * SCALAR_BYTES[insn.split()[1][0]]
    if mnemonic in ("str", "stur") or mnemonic in ("str.w",):
        reg = insn.split()[1].rstrip(",")
        return SCALAR_BYTES["r" if reg in ("lr", "ip") else reg[0]]
    if mnemonic in ("strb", "sturb", "strb.w"):
        return 1
    if mnemonic in ("strh", "sturh", "strh.w"):
        return 2
    if mnemonic == "strd":
        return 8
    return 0


def split_post_index(insn):
    """A store with base-register writeback as the store and a separate add,
    so that the next load's address does not wait for the whole store."""
    bytes_ = stored_bytes(insn)
    if not bytes_:
        return [insn]
    post = re.match(r"^(.*\[(\w+)\]),\s*#?(\w+)$", insn)  # AArch64: [x0], #16 or [x0], x1
    if post and not insn.lstrip().startswith("v"):
        base, step = post.group(2), post.group(3)
        return [post.group(1), f"add {base}, {base}, {'#' + step if step.isdigit() or step.startswith('0x') else step}"]
    pre = re.match(r"^(.*)\[(\w+),\s*#(-?\w+)\]!$", insn)
    if pre:
        base = pre.group(2)
        return [f"add {base}, {base}, #{pre.group(3)}", f"{pre.group(1)}[{base}]"]
    arm_post = re.match(r"^(v?st\S*\s+.*\[(\w+)(?::\d+)?\])(!|,\s*(\w+))$", insn)  # ARM: [r0]! or [r0], r1
    if arm_post:
        base = arm_post.group(2)
        step = f"#{bytes_}" if arm_post.group(3) == "!" else arm_post.group(4)
        return [arm_post.group(1), f"add {base}, {base}, {step}"]
    return [insn]


# --- Kernels and peers -------------------------------------------------------


def compile_kernel(root, build, source, abi, level):
    out = os.path.join(build, f"{os.path.basename(source)}.{abi}{level}.s")
    common, abis = build_flags(root)
    run([CLANG] + abis[abi] + [level] + common + ["-I", os.path.join(root, "jni"),
        "-DKESTRUNE_JNI_PREFIX=com_example", "-S", "-o", out, os.path.join(root, "jni", source)])
    with open(out) as f:
        return f.read()


def kernel_loop(asm, function, abi):
    symbol = f"_Z{len(function)}{function}Pj{'m' if abi == 'arm64-v8a' else 'j'}"
    items = instructions_of(function_body(asm, symbol))
    loops = [loop for loop in loops_of(items) if not any(CALL.match(i) for i in loop)]
    if not loops:
        sys.exit(f"{function} ({abi}): no loop without calls found")
    # The main loop is the one that writes the most per iteration.
    loop = max(loops, key=lambda body: sum(stored_bytes(i) for i in body))
    calls = [i for _, i in items if i and CALL.match(i)]
    return loop, calls


def libyuv_loop(library, symbol):
    """The loop of an exported libyuv row, disassembled, with its backward
    branch turned into a label the assembler takes."""
    text = run([OBJDUMP, "-d", "--no-show-raw-insn", f"--disassemble-symbols={symbol}", library])
    insns = []
    for line in text.splitlines():
        m = re.match(r"^\s*([0-9a-f]+):\s+(.*\S)\s*$", line)
        if m:
            insns.append((int(m.group(1), 16), re.sub(r"\s*//.*$", "", m.group(2))))
    if not insns:
        sys.exit(f"{symbol} not found in {library}")
    for index, (address, insn) in enumerate(insns):
        m = re.match(r"^(b\.\w+|b|cbn?z|tbn?z)\s+(?:(.*),\s*)?0x([0-9a-f]+)\b", insn)
        if m and int(m.group(3), 16) < address:
            start = next(i for i, (a, _) in enumerate(insns) if a == int(m.group(3), 16))
            branch = f"{m.group(1)} {m.group(2) + ', ' if m.group(2) else ''}loop"
            return ["loop:"] + [i for _, i in insns[start:index]] + [branch]
    sys.exit(f"{symbol}: no loop found")


def mca(tool, triple, cpu, body, attrs):
    cmd = [tool, f"-mtriple={triple}", f"-mcpu={cpu}", "-iterations=300"] + ([f"-mattr={attrs}"] if attrs else [])
    result = subprocess.run(cmd, input="\n".join(body) + "\n", capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed:\n{result.stderr}")
    cycles = int(re.search(r"Total Cycles:\s+(\d+)", result.stdout).group(1))
    insns = int(re.search(r"^Instructions:\s+(\d+)", result.stdout, re.M).group(1))
    return cycles / 300, insns / 300


def model(body, pixels, cores, triple, attrs):
    """Cycles per pixel as compiled and with the store writebacks split,
    and instructions per pixel."""
    split = [part for insn in body for part in split_post_index(insn)]
    figures = {}
    for label, tool, cpu, in_order in cores:
        compiled, insns = mca(tool, triple, cpu, body, attrs)
        unrolled, _ = mca(tool, triple, cpu, split, attrs) if split != body else (compiled, insns)
        figures[label] = (compiled / pixels, unrolled / pixels, insns / pixels, in_order)
    return figures


def pixels_per_iteration(body, bytes_per_pixel):
    stored = sum(stored_bytes(i) for i in body)
    if stored == 0 or stored % bytes_per_pixel:
        sys.exit(f"cannot tell pixels per iteration: {stored} bytes stored\n" + "\n".join(body))
    return stored // bytes_per_pixel


def print_table(title, cores, rows):
    print(f"\n{title}: cycles per pixel (instructions per pixel)")
    header = f"  {'':<34}" + "".join(f"{label:>14}" for label, *_ in cores)
    print(header)
    targets = "".join(f"{('<= ' + str(TARGETS[l])) if l in TARGETS else '':>14}" for l, *_ in cores)
    print(f"  {'target':<34}{targets}")
    for name, figures in rows:
        cells = []
        for label, *_ in cores:
            if label not in figures:
                cells.append(f"{'-':>14}")
                continue
            compiled, split, insns, in_order = figures[label]
            trusted = compiled if in_order else split
            cells.append(f"{f'{trusted:.2f} ({insns:.1f})':>14}")
        print(f"  {name:<34}" + "".join(cells))


def print_artefact(cores, rows):
    print("  as compiled, post-indexed stores left in (the figure above on in-order cores):")
    for name, figures in rows:
        cells = "".join(f"{figures[l][0]:>14.2f}" if l in figures else f"{'-':>14}" for l, *_ in cores)
        print(f"  {'  ' + name:<34}{cells}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--libyuv-arm64")
    parser.add_argument("--libyuv-armhf")
    args = parser.parse_args()
    os.makedirs(args.build, exist_ok=True)

    print("Model: llvm-mca 14 and 19, clang 14 -O2 for the Android triples; +-30%.")
    print("Trusted figure: in-order A53/A55 as compiled; out-of-order N1, V1, A9, A57 with each post-indexed")
    print("store split into the store and an add (llvm-mca makes the next load wait for the whole store).")
    print("Memory bound in place: 8 bytes per pixel (read and write) at 10-20 GB/s from one 2 GHz core,")
    print("about 0.8-1.6 cycles per pixel; an in-cache row is bound only by the kernel.")

    # arm64-v8a
    effect64 = compile_kernel(args.root, args.build, "effect.cpp", "arm64-v8a", "-O2")
    neon64 = compile_kernel(args.root, args.build, "effect_neon.cpp", "arm64-v8a", "-O2")
    rows = []
    for name, asm, function, cores in [
            ("effectRowNeonDot (dot products)", neon64, "effectRowNeonDot", DOTPROD_CORES),
            ("effectRowNeon", neon64, "effectRowNeon", None),
            ("effectRowScalar (clang vectorises)", effect64, "effectRowScalar", None)]:
        body, _ = kernel_loop(asm, function, "arm64-v8a")
        chosen = [c for c in ARM64_CORES if cores is None or c[0] in cores]
        rows.append((name, model(body, pixels_per_iteration(body, 4), chosen, "aarch64", "+dotprod")))
    if args.libyuv_arm64:
        for name, symbol, out_bytes in [("libyuv ARGBGrayRow_NEON (gray)", "ARGBGrayRow_NEON", 4),
                                        ("libyuv ARGBToYMatrixRow_NEON (Y)", "ARGBToYMatrixRow_NEON", 1)]:
            body = libyuv_loop(args.libyuv_arm64, symbol)
            rows.append((name, model(body, pixels_per_iteration(body, out_bytes), ARM64_CORES, "aarch64", "")))
    print_table("arm64-v8a", ARM64_CORES, rows)
    print_artefact(ARM64_CORES, rows)
    if args.libyuv_arm64:
        print("  (libyuv 1857 in Debian 12 has no dot-product row; its Y row writes one byte per pixel.)")

    # armeabi-v7a, Thumb-2
    neon32 = {level: compile_kernel(args.root, args.build, "effect_neon.cpp", "armeabi-v7a", level)
              for level in ("-O2", "-Os", "-Oz")}
    effect32 = compile_kernel(args.root, args.build, "effect.cpp", "armeabi-v7a", "-O2")
    rows = []
    for name, asm, function in [("effectRowNeon", neon32["-O2"], "effectRowNeon"),
                                ("effectRowNeon at -Os", neon32["-Os"], "effectRowNeon"),
                                ("effectRowNeon at -Oz", neon32["-Oz"], "effectRowNeon"),
                                ("effectRowScalar (VFP doubles)", effect32, "effectRowScalar")]:
        body, _ = kernel_loop(asm, function, "armeabi-v7a")
        rows.append((name, model(body, pixels_per_iteration(body, 4), ARMV7_CORES,
                                 "thumbv7-linux-androideabi", "+neon")))
    print_table("armeabi-v7a (Thumb-2)", ARMV7_CORES, rows)
    print_artefact(ARMV7_CORES, rows)
    print("  (-Oz schedules for register pressure and leaves the four vectors' chains one after another;")
    print("   the build descriptions compile the library at -O2 whatever the app's level.)")
    if args.libyuv_armhf:
        names = run([OBJDUMP, "-T", args.libyuv_armhf])
        if "ARGBGrayRow_NEON" not in names:
            print("  (Debian's armhf libyuv is built for the armhf baseline without NEON: no NEON row to compare.)")

    # armeabi: instructions per pixel in the shipped (Thumb) build, no calls.
    print("\narmeabi (Thumb build, the row in ARM state): effectRowInteger, instructions per pixel")
    for level in ("-O2", "-Os", "-Oz"):
        asm = compile_kernel(args.root, args.build, "effect_integer.cpp", "armeabi", level)
        body, calls = kernel_loop(asm, "effectRowInteger", "armeabi")
        per_pixel = len(body) / pixels_per_iteration(body, 4)
        lines = asm.splitlines()
        start = lines.index("_Z16effectRowIntegerPjj:")
        states = [m.group(1) for m in (re.match(r"^\s*\.code\s+(16|32)\b", l) for l in lines[:start]) if m]
        state = "ARM" if states and states[-1] == "32" else "Thumb"
        print(f"  {level}: {per_pixel:.0f} instructions per pixel in {state} state (target <= 22), "
              f"calls in the row: {', '.join(calls) or 'none'}")


if __name__ == "__main__":
    main()

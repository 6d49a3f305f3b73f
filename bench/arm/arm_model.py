#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Per-core model of the ARM row kernels: compiles each kernel as an Android
build does (clang for the Android triples, the release level -O2), takes the
steady-state loop out of the assembly, and runs llvm-mca on the cores phones
use. libyuv's gray rows, disassembled from Debian's arm64 package, run on the
same models. LLVM has no AArch32 model of the Cortex-A53 and A55, the cores
most 32-bit apps run on, so the armeabi-v7a loop is also translated one
instruction for one into A64 and run on those cores' A64 models (the A53*
and A55* columns). Figures are cycles and instructions per pixel; read them
as +-30%: they compare kernels, they do not time phones.

Each compiler given (--compiler clang-N, Debian's clang release N) compiles
the kernels in turn, and each gets its own tables; the figure of the kernel
effectPixels runs on each core is held against that core's target, and the
exit status is 1 when one misses it.

usage: arm_model.py --root DIR --build DIR --compiler clang-N [--compiler clang-N ...]
                    [--libyuv-arm64 SO] [--libyuv-armhf SO]
"""
import argparse
import functools
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from model_common import disassembled, mangled_row, read_facts, run  # noqa: E402

MCA14 = "llvm-mca"
MCA19 = "llvm-mca-19"
OBJDUMP = "llvm-objdump-19"


@functools.lru_cache(maxsize=None)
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
    ("A510", MCA19, "cortex-a510", True),
    ("N1", MCA19, "neoverse-n1", False),
    ("V1", MCA19, "neoverse-v1", False),
    ("N2", MCA19, "neoverse-n2", False),
]
ARMV7_CORES = [
    ("A9", MCA14, "cortex-a9", False),
    ("A57", MCA14, "cortex-a57", False),
]
# The armeabi-v7a loop in A64 on the in-order cores without an A32 model.
STAND_IN_CORES = [
    ("A53*", MCA14, "cortex-a53", True),
    ("A55*", MCA14, "cortex-a55", True),
]
TARGETS = {"A53": 4.3, "A55": 3.0, "A510": 1.9, "N1": 1.42, "V1": 0.75, "N2": 1.42, "A9": 4.6, "A57": 1.5,
           "A53*": 5.25, "A55*": 3.75}
DOTPROD_CORES = {"A55", "A55/19", "A510", "N1", "V1", "N2"}
# The row effectPixels runs on each core with a target: the dot-product
# kernel where the core has dot products, the plain NEON kernel elsewhere.
CHOSEN = {"A53": "effectRowNeon", "A55": "effectRowNeonDot (dot products)",
          "A510": "effectRowNeonDot (dot products)", "N1": "effectRowNeonDot (dot products)",
          "V1": "effectRowNeonDot (dot products)", "N2": "effectRowNeonDot (dot products)",
          "A9": "effectRowNeon", "A57": "effectRowNeon", "A53*": "effectRowNeon", "A55*": "effectRowNeon"}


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
        if re.match(r"^\d+b$", target):  # a local label of inline assembly, backwards
            target = target[:-1]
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


# --- The armeabi-v7a loop in A64 ----------------------------------------------
# One A64 instruction for each A32/Thumb-2 one, on the registers that alias:
# qN is vN, dN the low (even N) or high (odd N) half of v(N / 2), rN is xN.
# Where A64 writes a high half it has the "2" form (addhn2, sqxtun2), which
# also reads the register, as the A32 write of an odd d register does not:
# that dependency is the stand-in's own, so a loop should not depend on it
# (the kernel's schedule keeps such pairs apart). A load or store of one Q
# register is the plain ldr/str q. An instruction without a rule here stops
# the model rather than being guessed.

A32_ELEMENT = {"8": "16b", "16": "8h", "32": "4s", "64": "2d"}
A32_HALF = {"8": "8b", "16": "4h", "32": "2s", "64": "1d"}
A32_NARROW = {"16": ("8b", "16b", "8h"), "32": ("4h", "8h", "4s"), "64": ("2s", "4s", "2d")}
A32_CONDITIONS = "eq|ne|hs|cs|lo|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le"


def a64_core(register):
    register = register.strip()
    if register.startswith("#"):
        return register
    named = {"sp": "sp", "lr": "x14", "ip": "x12"}
    if register in named:
        return named[register]
    if re.match(r"^r\d+$", register):
        return "x" + register[1:]
    raise ValueError(f"no A64 register for {register}")


def a64_vector(register, size):
    register = register.strip()
    if register.startswith("q"):
        return f"v{register[1:]}.{A32_ELEMENT[size]}"
    return f"v{int(register[1:]) // 2}.{A32_HALF[size]}"


def a64_scalar(register, size):
    """d18[1] -> v9.s[1] (+2 for the high half)."""
    m = re.match(r"^d(\d+)\[(\d)\]$", register.strip())
    number, lane = int(m.group(1)), int(m.group(2))
    per_half = {"16": 4, "32": 2}[size]
    return f"v{number // 2}.{ {'16': 'h', '32': 's'}[size] }[{number % 2 * per_half + lane}]"


def a32_registers(text):
    registers = []
    for part in (p.strip() for p in text.split(",")):
        if "-" in part:
            first, last = (x.strip() for x in part.split("-"))
            registers += [f"{first[0]}{n}" for n in range(int(first[1:]), int(last[1:]) + 1)]
        else:
            registers.append(part)
    return registers


def a64_memory(insn, transferred):
    """[r3:128]! / [r3], r1 / [r3] -> the A64 address and post-index."""
    m = re.search(r"\[(\w+)(?::\d+)?\](!|,\s*(\w+))?", insn)
    base = a64_core(m.group(1))
    if m.group(2) == "!":
        return f"[{base}], #{transferred}"
    if m.group(3):
        return f"[{base}], {a64_core(m.group(3))}"
    return f"[{base}]"


def a64_stand_in(insn):
    """The A64 instruction standing in for one A32/Thumb-2 instruction."""
    insn = insn.strip()
    mnemonic, rest = (re.split(r"\s+", insn, maxsplit=1) + [""])[:2]
    operands = [o.strip() for o in re.split(r",(?![^{]*\})(?![^\[]*\])", rest)] if rest else []
    base, _, suffix = mnemonic.partition(".")
    size = re.sub(r"\D", "", suffix.split(".")[0]) or "32"
    signed = suffix.startswith("s")
    if base in ("vld1", "vst1", "vld4", "vst4"):
        registers = a32_registers(re.search(r"\{(.*)\}", rest).group(1))
        address = a64_memory(rest, 8 * len(registers))
        halves = [int(r[1:]) for r in registers]
        kind = "ld" if base.startswith("vld") else "st"
        if base.endswith("1"):
            quads = sorted({h // 2 for h in halves})
            if len(halves) == 2 * len(quads) and len(quads) == 1 and "], x" not in address:
                return f"{'ldr' if kind == 'ld' else 'str'} q{quads[0]}, {address}"
            return f"{kind}1 {{{', '.join(f'v{q}.16b' for q in quads)}}}, {address}"
        vectors = [h // 2 for h in halves]
        if len(set(vectors)) < len(vectors):  # halves of the same q: A64 lists distinct registers
            vectors = [vectors[0] + n for n in range(len(vectors))]
        return f"{kind}4 {{{', '.join(f'v{v}.{A32_HALF[size]}' for v in vectors)}}}, {address}"
    if not mnemonic.startswith("v"):
        plain = re.sub(r"\.[wn]$", "", mnemonic)
        branch = re.match(rf"^b({A32_CONDITIONS})?$", plain)
        if branch:
            return f"b.{branch.group(1)} {rest}" if branch.group(1) else f"b {rest}"
        if plain in ("cmp", "cmn", "mov"):
            return f"{plain} {a64_core(operands[0])}, {a64_core(operands[1])}"
        if plain in ("add", "adds", "sub", "subs"):
            if len(operands) == 2:
                operands = [operands[0]] + operands
            return f"{plain} {', '.join(a64_core(o) for o in operands)}"
        raise ValueError(f"no A64 stand-in for {insn}")
    by_scalar = {"vmla": "mla", "vmls": "mls", "vmul": "mul", "vqdmulh": "sqdmulh"}
    if base in by_scalar and len(operands) == 3 and "[" in operands[2]:
        return f"{by_scalar[base]} {a64_vector(operands[0], size)}, {a64_vector(operands[1], size)}, " \
               f"{a64_scalar(operands[2], size)}"
    three = {"vmla": "mla", "vmul": "mul", "vadd": "add", "vsub": "sub", "vqdmulh": "sqdmulh", "vceq": "cmeq",
             "vqsub": "sqsub" if signed else "uqsub", "vmax": "smax" if signed else "umax",
             "vmin": "smin" if signed else "umin"}
    if base in three and len(operands) == 3:
        return f"{three[base]} {', '.join(a64_vector(o, size) for o in operands)}"
    bitwise = {"vand": "and", "vorr": "orr", "veor": "eor", "vbic": "bic"}
    if base in bitwise:
        if len(operands) == 2 and operands[1].startswith("#"):  # vbic.i32 q8, #0xff000000
            value, shift = int(operands[1][1:], 0), 0
            while value > 0xFF:
                value, shift = value >> 8, shift + 8
            return f"{bitwise[base]} {a64_vector(operands[0], size)}, #{value}, lsl #{shift}"
        if base == "vorr" and operands[1] == operands[2]:
            return f"mov {a64_vector(operands[0], '8')}, {a64_vector(operands[1], '8')}"
        return f"{bitwise[base]} {', '.join(a64_vector(o, '8') for o in operands)}"
    shifts = {"vshr": ("s" if signed else "u") + "shr", "vsra": ("s" if signed else "u") + "sra", "vshl": "shl",
              "vsli": "sli", "vsri": "sri"}
    if base in shifts:
        if len(operands) == 2:
            operands = [operands[0]] + operands
        return f"{shifts[base]} {a64_vector(operands[0], size)}, {a64_vector(operands[1], size)}, {operands[2]}"
    narrowing = {"vaddhn": "addhn", "vsubhn": "subhn", "vshrn": "shrn", "vqmovun": "sqxtun",
                 "vqmovn": "sqxtn" if signed else "uqxtn", "vmovn": "xtn", "vqshrun": "sqshrun"}
    if base in narrowing:
        low, high, wide = A32_NARROW[size]
        number = int(operands[0][1:])
        sources = ", ".join(f"v{o[1:]}.{wide}" if o.startswith("q") else o for o in operands[1:])
        return f"{narrowing[base]}{'2' if number % 2 else ''} v{number // 2}.{high if number % 2 else low}, {sources}"
    if base == "vmov" and len(operands) == 2 and operands[1].startswith("#"):
        value = int(operands[1][1:], 0)
        if size == "8":
            return f"movi {a64_vector(operands[0], '8')}, #{value}"
        shift = 0
        while value > 0xFF:
            value, shift = value >> 8, shift + 8
        return f"movi {a64_vector(operands[0], size)}, #{value}, lsl #{shift}"
    if base == "vmov" and len(operands) == 2:
        return f"mov {a64_vector(operands[0], '8')}, {a64_vector(operands[1], '8')}"
    raise ValueError(f"no A64 stand-in for {insn}")


def a64_loop(body):
    """The A64 stand-in of an armeabi-v7a loop (labels kept)."""
    return [insn if insn.endswith(":") else a64_stand_in(insn) for insn in body]


# --- Kernels and peers -------------------------------------------------------


def clang_of(compiler):
    """clang++ of Debian's release clang-N."""
    return f"/usr/lib/llvm-{compiler.split('-', 1)[1]}/bin/clang++"


def compile_kernel(root, build, compiler, source, abi, level):
    out = os.path.join(build, f"{os.path.basename(source)}.{compiler}.{abi}{level}.s")
    common, abis = build_flags(root)
    run([clang_of(compiler)] + abis[abi] + [level] + common + ["-I", os.path.join(root, "jni"),
        "-DKESTRUNE_JNI_PREFIX=com_example", "-S", "-o", out, os.path.join(root, "jni", source)])
    with open(out) as f:
        return f.read()


def kernel_loop(asm, function, abi):
    symbol = mangled_row(function, abi)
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
    insns = disassembled(OBJDUMP, library, symbol, "//")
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


def missed_targets(cores, rows):
    """(core, figure, target) where the row effectPixels runs misses the
    core's target."""
    missed = []
    for name, figures in rows:
        for label, *_ in cores:
            if CHOSEN.get(label) != name or label not in figures:
                continue
            compiled, split, _, in_order = figures[label]
            trusted = compiled if in_order else split
            if trusted > TARGETS[label]:
                missed.append((label, trusted, TARGETS[label]))
    return missed


def print_artefact(cores, rows):
    print("  as compiled, post-indexed stores left in (the figure above on in-order cores):")
    for name, figures in rows:
        cells = "".join(f"{figures[l][0]:>14.2f}" if l in figures else f"{'-':>14}" for l, *_ in cores)
        print(f"  {'  ' + name:<34}{cells}")


def model_compiler(args, compiler):
    """Every table for the kernels as one compiler emits them; returns the
    targets missed."""
    missed = []
    print(f"\n=== {compiler}: {run([clang_of(compiler), '--version']).splitlines()[0]}")
    # arm64-v8a
    effect64 = compile_kernel(args.root, args.build, compiler, "effect_pixel.cpp", "arm64-v8a", "-O2")
    neon64 = compile_kernel(args.root, args.build, compiler, "effect_neon.cpp", "arm64-v8a", "-O2")
    dot64 = compile_kernel(args.root, args.build, compiler, "effect_neon_dot.cpp", "arm64-v8a", "-O2")
    rows = []
    for name, asm, function, cores in [
            ("effectRowNeonDot (dot products)", dot64, "effectRowNeonDot", DOTPROD_CORES),
            ("effectRowNeon", neon64, "effectRowNeon", None),
            ("effectRowScalar (clang vectorises)", effect64, "effectRowScalar", None)]:
        body, _ = kernel_loop(asm, function, "arm64-v8a")
        chosen = [c for c in ARM64_CORES if cores is None or c[0] in cores]
        rows.append((name, model(body, pixels_per_iteration(body, 4), chosen, "aarch64", "+dotprod")))
    missed += missed_targets(ARM64_CORES, rows)
    libyuv_gray = None
    libyuv_rows = [("libyuv ARGBGrayRow_NEON (gray)", "ARGBGrayRow_NEON", 4),
                   ("libyuv ARGBToYMatrixRow_NEON (Y)", "ARGBToYMatrixRow_NEON", 1)]
    if args.libyuv_arm64:
        exported = run([OBJDUMP, "-T", args.libyuv_arm64])
        dot_rows = sorted(set(re.findall(r"\b(ARGB(?:Gray|ToY\w*)Row_\w*Dot\w*)\b", exported, re.I)))
        libyuv_rows += [(f"libyuv {symbol} (dot products)", symbol, 4 if "Gray" in symbol else 1)
                        for symbol in dot_rows]
        for name, symbol, out_bytes in libyuv_rows:
            body = libyuv_loop(args.libyuv_arm64, symbol)
            rows.append((name, model(body, pixels_per_iteration(body, out_bytes), ARM64_CORES, "aarch64",
                                     "+dotprod")))
            if symbol == "ARGBGrayRow_NEON":
                libyuv_gray = body  # also modelled on the 32-bit stand-in cores below
    print_table(f"arm64-v8a, {compiler}", ARM64_CORES, rows)
    print_artefact(ARM64_CORES, rows)
    if args.libyuv_arm64 and len(libyuv_rows) == 2:
        print("  (this libyuv has no dot-product row, Debian 12's 1857 among them; its Y row writes one byte")
        print("   per pixel.)")

    # armeabi-v7a, Thumb-2; A53* and A55*: the loop in A64
    neon32 = {level: compile_kernel(args.root, args.build, compiler, "effect_neon.cpp", "armeabi-v7a", level)
              for level in ("-O2", "-Os", "-Oz")}
    effect32 = compile_kernel(args.root, args.build, compiler, "effect_pixel.cpp", "armeabi-v7a", "-O2")
    cores32 = ARMV7_CORES + STAND_IN_CORES
    rows = []
    for name, asm, function in [("effectRowNeon", neon32["-O2"], "effectRowNeon"),
                                ("effectRowNeon at -Os", neon32["-Os"], "effectRowNeon"),
                                ("effectRowNeon at -Oz", neon32["-Oz"], "effectRowNeon"),
                                ("effectRowScalar (VFP doubles)", effect32, "effectRowScalar")]:
        body, _ = kernel_loop(asm, function, "armeabi-v7a")
        pixels = pixels_per_iteration(body, 4)
        figures = model(body, pixels, ARMV7_CORES, "thumbv7-linux-androideabi", "+neon")
        if "Scalar" not in name:  # VFP doubles have no stand-in here
            figures.update(model(a64_loop(body), pixels, STAND_IN_CORES, "aarch64", ""))
        rows.append((name, figures))
    missed += missed_targets(cores32, rows)
    if libyuv_gray:
        rows.append(("libyuv ARGBGrayRow_NEON, A64 row", model(libyuv_gray, pixels_per_iteration(libyuv_gray, 4),
                                                                 STAND_IN_CORES, "aarch64", "")))
    print_table(f"armeabi-v7a (Thumb-2), {compiler}", cores32, rows)
    print_artefact(cores32, rows)
    print("  (the main loop is assembly, the same at every level; -Oz changes only the short tails)")
    if args.libyuv_armhf:
        names = run([OBJDUMP, "-T", args.libyuv_armhf])
        if "ARGBGrayRow_NEON" not in names:
            print("  (Debian's armhf libyuv is built for the armhf baseline without NEON: no NEON row to compare;")
            print("   its A64 gray row stands in on A53* and A55*.)")

    # armeabi: instructions per pixel in the shipped (Thumb) build, no calls.
    print(f"\narmeabi (Thumb build, the row in ARM state), {compiler}: effectRowInteger, instructions per pixel")
    for level in ("-O2", "-Os", "-Oz"):
        asm = compile_kernel(args.root, args.build, compiler, "effect_integer.cpp", "armeabi", level)
        body, calls = kernel_loop(asm, "effectRowInteger", "armeabi")
        per_pixel = len(body) / pixels_per_iteration(body, 4)
        lines = asm.splitlines()
        start = lines.index(mangled_row("effectRowInteger", "armeabi") + ":")
        states = [m.group(1) for m in (re.match(r"^\s*\.code\s+(16|32)\b", l) for l in lines[:start]) if m]
        state = "ARM" if states and states[-1] == "32" else "Thumb"
        print(f"  {level}: {per_pixel:.0f} instructions per pixel in {state} state (target <= 22), "
              f"calls in the row: {', '.join(calls) or 'none'}")
        if per_pixel > 22 or calls or state != "ARM":
            missed.append((f"armeabi {level}", per_pixel, 22))
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--compiler", action="append", required=True)
    parser.add_argument("--libyuv-arm64")
    parser.add_argument("--libyuv-armhf")
    args = parser.parse_args()
    os.makedirs(args.build, exist_ok=True)

    print(f"Model: llvm-mca 14 and 19, {' and '.join(args.compiler)} -O2 for the Android triples; +-30%.")
    print("Trusted figure: in-order A53/A55/A510 as compiled; out-of-order N1, V1, N2, A9, A57 with each")
    print("post-indexed store split into the store and an add (llvm-mca makes the next load wait for the")
    print("whole store). A53* and A55*: the armeabi-v7a loop in A64, one instruction for one, in order.")
    print("Memory bound in place: 8 bytes per pixel (read and write) at 10-20 GB/s from one 2 GHz core,")
    print("about 0.8-1.6 cycles per pixel; an in-cache row is bound only by the kernel.")

    verdicts = []
    for compiler in args.compiler:
        missed = model_compiler(args, compiler)
        verdicts.append((compiler, missed))
    print("\nThe kernel effectPixels runs on each core, against the core's target:")
    for compiler, missed in verdicts:
        if missed:
            print(f"  {compiler}: missed on " + ", ".join(f"{core} ({figure:.2f} > {target})"
                                                        for core, figure, target in missed))
        else:
            print(f"  {compiler}: every target held")
    if any(missed for _, missed in verdicts):
        sys.exit(1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints, from the JSON of effect_bench, ns per pixel and the ratio to the
in-place bound (one row per benchmark, one column pair per image size),
what one call costs at every size measured per call, and the kernel each
class of x86 CPU gets beside libyuv's and OpenCV's rows: measured here where
this CPU runs it, else the x86 model's cycles (bench/x86, --model JSON)."""
import json
import os
import sys

BOUND = "InPlaceBound"
# Benchmarks timed per call as well, from 1x1 up.
PER_CALL = ("EffectPixels", "EntryPoint")
ASK = "AskTheCpu"
TABLE_SIZES = (256, 1024, 4096)


def main(path, model_path=None, model_compiler=None):
    with open(path) as f:
        report = json.load(f)
    rows = {}
    sizes = []
    ask_ns = None
    runs = report["benchmarks"]
    # With repetitions, the median of each benchmark; otherwise its one run.
    medians = [run for run in runs if run.get("aggregate_name") == "median"]
    for run in medians or runs:
        name, _, size = run["run_name"].removeprefix("BM_").partition("/")
        if name == ASK:
            ask_ns = run["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[run.get("time_unit", "ns")]
            continue
        size = int(size)
        if size not in sizes:
            sizes.append(size)
        value = None if run.get("error_occurred") else run.get("ns_per_px")
        rows.setdefault(name, {})[size] = value

    context = report["context"]
    print(f"{context.get('host_name', '')}: {context.get('num_cpus')} CPUs at "
          f"{context.get('mhz_per_cpu')} MHz, {report['benchmarks'][0].get('time_unit', '')} timings")
    table_sizes = [s for s in TABLE_SIZES if s in sizes]
    header = f"{'benchmark':<20}" + "".join(f"{f'{s}x{s} ns/px':>18}{'x bound':>9}" for s in table_sizes)
    print(header)
    print("-" * len(header))
    bound = rows.get(BOUND, {})
    for name, values in rows.items():
        line = f"{name:<20}"
        for s in table_sizes:
            v = values.get(s)
            if v is None:
                line += f"{'n/a':>18}{'':>9}"
                continue
            ratio = v / bound[s] if bound.get(s) else float("nan")
            line += f"{v:>18.3f}{ratio:>9.2f}"
        print(line)

    call_sizes = sorted(s for name in PER_CALL for s in rows.get(name, {}))
    call_sizes = sorted(set(call_sizes))
    if call_sizes:
        print()
        print("one call, in ns (ns/px in brackets)" +
              (f"; asking the CPU which kernel it runs: {ask_ns:.0f} ns" if ask_ns is not None else ""))
        header = f"{'benchmark':<20}" + "".join(f"{f'{s}x{s}':>20}" for s in call_sizes)
        print(header)
        print("-" * len(header))
        for name in PER_CALL:
            values = rows.get(name, {})
            line = f"{name:<20}"
            for s in call_sizes:
                v = values.get(s)
                line += f"{'n/a':>20}" if v is None else f"{f'{v * s * s:.0f} ({v:.3f})':>20}"
            print(line)

    print_cpu_classes(context, rows, table_sizes, model_path, model_compiler)


# The core model standing for a class whose kernel does not run here.
MODEL_CORES = {"Avx512Vnni": ("Zen4", "IceLake-SP"), "Avx512": ("Zen4", "IceLake-SP"), "AvxVnni": ("AlderLake-P",)}


def print_cpu_classes(context, rows, table_sizes, model_path, model_compiler):
    classes = [(key.removeprefix("cpu class: "), kernel) for key, kernel in context.items()
               if key.startswith("cpu class: ")]
    if not classes:
        return
    model = {}
    if model_path and os.path.exists(model_path):
        with open(model_path) as f:
            figures = json.load(f)
        model = figures.get(model_compiler, next(iter(figures.values()), {}))
    print()
    print("the kernel each x86 CPU class gets (the library's decoding of such a CPU's registers): ns/px "
          f"measured here, or cycles/px on the x86 model ({model_compiler or 'clang'}'s x86_64 file) "
          "where this CPU cannot run it")
    header = f"{'CPU class':<58}{'kernel':<12}" + "".join(f"{f'{s}x{s}':>12}" for s in table_sizes)
    print(header)
    print("-" * len(header))
    for name, kernel in classes:
        values = rows.get(kernel, {})
        line = f"{name:<58}{kernel:<12}"
        if any(values.get(s) is not None for s in table_sizes):
            line += "".join(f"{values[s]:>12.3f}" if values.get(s) is not None else f"{'n/a':>12}"
                            for s in table_sizes)
        else:
            cores = [(core, model.get(f"{kernel}/x86_64", {}).get(core)) for core in MODEL_CORES.get(kernel, ())]
            cores = [f"{core} {figure['compiled']:.2f} c/px (libyuv "
                     f"{model.get('libyuv', {}).get(core, {}).get('compiled', float('nan')):.2f})"
                     for core, figure in cores if figure]
            line += "  not run here; model: " + ("; ".join(cores) if cores else "run scripts/bench.sh x86")
        print(line)
    for peer in ("LibyuvARGBGray", "OpenCvGrayNotBgra"):
        values = rows.get(peer, {})
        print(f"{peer + ' (measured here)':<70}" +
              "".join(f"{values[s]:>12.3f}" if values.get(s) is not None else f"{'n/a':>12}" for s in table_sizes))


if __name__ == "__main__":
    main(*sys.argv[1:4])

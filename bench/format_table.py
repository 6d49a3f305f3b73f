#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints ns per pixel and the ratio to the in-place bound from the JSON of
effect_bench, one row per benchmark and one column pair per image size."""
import json
import sys

BOUND = "InPlaceBound"


def main(path):
    with open(path) as f:
        report = json.load(f)
    rows = {}
    sizes = []
    runs = report["benchmarks"]
    # With repetitions, the median of each benchmark; otherwise its one run.
    medians = [run for run in runs if run.get("aggregate_name") == "median"]
    for run in medians or runs:
        name, _, size = run["run_name"].removeprefix("BM_").partition("/")
        size = int(size)
        if size not in sizes:
            sizes.append(size)
        value = None if run.get("error_occurred") else run.get("ns_per_px")
        rows.setdefault(name, {})[size] = value

    context = report["context"]
    print(f"{context.get('host_name', '')}: {context.get('num_cpus')} CPUs at "
          f"{context.get('mhz_per_cpu')} MHz, {report['benchmarks'][0].get('time_unit', '')} timings")
    header = f"{'benchmark':<20}" + "".join(f"{f'{s}x{s} ns/px':>18}{'x bound':>9}" for s in sizes)
    print(header)
    print("-" * len(header))
    bound = rows.get(BOUND, {})
    for name, values in rows.items():
        line = f"{name:<20}"
        for s in sizes:
            v = values.get(s)
            if v is None:
                line += f"{'n/a':>18}{'':>9}"
                continue
            ratio = v / bound[s] if bound.get(s) else float("nan")
            line += f"{v:>18.3f}{ratio:>9.2f}"
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])

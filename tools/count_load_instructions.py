#!/usr/bin/env python3
"""Counts the instructions a scene load and teardown runs per object, for
generated scenes of several sizes: a measure of how the work grows with a
scene that, unlike time, does not move with the caches or a busy machine.

The scenes have the shape of the load benchmark's (bench/scene_bench.cpp,
`generatedScene`): nine objects in ten at the top level, the rest children
of the first ones, each with a hit box. For each size, `arbook run` opens
the scene, switches to an empty one and runs a frame, under valgrind's
instruction counter; the same run from the empty scene is subtracted, so
what is left is the load, the teardown and the scene's frames.

With --cache KIB, valgrind also plays the runs through a simulated cache
of that size (8-way, 64-byte lines) and the table gives the lines of data
missed per object: how much more memory traffic an object costs once the
scene no longer fits.

Exit status 0 with a table on standard output (and, with --functions, the
functions whose instructions per object grow most from the smallest size
to the largest); 1 with a one-line message when valgrind or a run fails.

Run from anywhere: python3 tools/count_load_instructions.py
    [--arbook PATH] [--sizes 1000 10000 100000] [--functions N] [--cache KIB]
"""

import argparse
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from book_parts import DEFAULT_ARBOOK


def generated_scene(n):
    """The benchmark's scene of `n` objects, written the way its JSON library
    writes it (keys in order, no spaces), so that the text is the same."""
    tops = n - n // 10
    objects = [{"components": [{"class": "HitBox"}], "name": f"O{i}", "position": [i % 10, 0, i // 10]}
               for i in range(tops)]
    for i in range(n - tops):
        objects[i]["children"] = [{"components": [{"class": "HitBox", "fields": {"size": [0.5, 0.5, 0.5]}}],
                                   "name": "C"}]
    return {"objects": objects}


def write_content(folder, sizes):
    scenes = folder / "scenes"
    scenes.mkdir(parents=True)
    catalogue = {"scenes": {}, "start": "Empty"}
    for name, scene in [("Empty", {"objects": []})] + [(f"Generated{n}", generated_scene(n)) for n in sizes]:
        (scenes / f"{name}.json").write_text(json.dumps(scene, separators=(",", ":"), sort_keys=True))
        catalogue["scenes"][name] = f"scenes/{name}.json"
    (folder / "catalogue.json").write_text(json.dumps(catalogue))
    (folder / "end.scenario").write_text("scene Empty\nframes 1\n")


def number(pattern, text):
    found = re.search(pattern, text)
    return int(found.group(1).replace(",", "")) if found else None


def count(arbook, folder, scene, out, cache_kib):
    """Instructions of one run and, with a simulated cache, the data lines it
    missed (None without); valgrind's per-function file goes to `out`."""
    simulate = ["--cache-sim=yes", f"--LL={cache_kib * 1024},8,64"] if cache_kib else ["--cache-sim=no"]
    command = ["valgrind", "--tool=cachegrind", *simulate, f"--cachegrind-out-file={out}",
               str(arbook), "run", "--content", str(folder), "--scene", scene,
               "--scenario", str(folder / "end.scenario"), "--quiet"]
    run = subprocess.run(command, capture_output=True, text=True, check=False)
    instructions = number(r"I\s+refs:\s+([\d,]+)", run.stderr)
    missed = number(r"LLd misses:\s+([\d,]+)", run.stderr)
    if run.returncode != 0 or instructions is None or (cache_kib and missed is None):
        last = (run.stderr.strip().splitlines() or ["no output"])[-1]
        sys.exit(f"count_load_instructions: the run of scene {scene} failed (exit {run.returncode}): {last}")
    return instructions, missed


def per_function(out):
    """Instructions by function from a cachegrind output file."""
    totals, name = {}, None
    for line in pathlib.Path(out).read_text().splitlines():
        if line.startswith("fn="):
            name = line[3:]
        elif name and line[:1].isdigit():
            fields = line.split()
            if len(fields) >= 2:
                totals[name] = totals.get(name, 0) + int(fields[1])
    return totals


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--arbook", type=pathlib.Path, default=DEFAULT_ARBOOK, help="the arbook program to count")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000, 100000],
                        help="objects in each generated scene")
    parser.add_argument("--functions", type=int, default=0, metavar="N",
                        help="also list the N functions whose count per object grows most")
    parser.add_argument("--cache", type=int, default=0, metavar="KIB",
                        help="also count the data lines missed in a simulated cache of KIB kibibytes")
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("count_load_instructions: valgrind is not installed (Debian package valgrind)")
    if not args.arbook.is_file():
        sys.exit(f"count_load_instructions: {args.arbook}: no such program (build it first)")
    sizes = sorted(set(args.sizes))
    if sizes[0] < 1:
        sys.exit("count_load_instructions: --sizes: a size must be at least 1 object")
    if args.cache < 0 or (args.cache and args.cache & (args.cache - 1)):
        sys.exit("count_load_instructions: --cache: the size must be a power of two in KiB (512, 1024, ...)")
    with tempfile.TemporaryDirectory(prefix="arbook-count-") as scratch:
        folder = pathlib.Path(scratch)
        write_content(folder, sizes)
        base, base_missed = count(args.arbook, folder, "Empty", folder / "Empty.out", args.cache)
        base_functions = per_function(folder / "Empty.out") if args.functions else {}
        rows, functions = [], {}
        for n in sizes:
            total, missed = count(args.arbook, folder, f"Generated{n}", folder / f"{n}.out", args.cache)
            rows.append((n, (total - base) / n, (missed - base_missed) / n if args.cache else None))
            if args.functions:
                functions[n] = per_function(folder / f"{n}.out")
    first = rows[0][1]
    missed_head = f"  {'lines missed an object':>22}" if args.cache else ""
    print(f"{'objects':>9}  {'instructions an object':>22}  {'against the first':>17}{missed_head}")
    for n, each, missed in rows:
        missed_cell = f"  {missed:>22.1f}" if args.cache else ""
        print(f"{n:>9,}  {each:>22,.0f}  {each / first:>16.3f}x{missed_cell}")
    if args.functions and len(sizes) > 1:
        small, large = sizes[0], sizes[-1]

        def per_object(n, f):
            return (functions[n].get(f, 0) - base_functions.get(f, 0)) / n

        growth = sorted(functions[large], key=lambda f: per_object(small, f) - per_object(large, f))[: args.functions]
        print(f"\nper object, {small:,} and {large:,} objects:")
        for f in growth:
            a, b = per_object(small, f), per_object(large, f)
            print(f"{a:>10,.1f} {b:>10,.1f} {b - a:>+9,.1f}  {f}")


if __name__ == "__main__":
    main()

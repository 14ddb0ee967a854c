#!/usr/bin/env python3
"""Checks that the bundled book scenes and tours are what the generators
write today: runs every scene generator into a scratch folder, with the
given arbook program, and compares each file written with the bundled one.

Exit status 0 when all match; 1 naming each file that differs or is not
bundled, with the command that brings the content up to date.

Run from anywhere: python3 tools/check_scenes.py [--arbook PATH]
"""

import argparse
import filecmp
import pathlib
import subprocess
import sys
import tempfile

from book_parts import DEFAULT_ARBOOK, ROOT

GENERATORS = ("make_leafwise.py", "make_age3to6.py", "make_alphabet.py", "make_produce.py")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--arbook", type=pathlib.Path, default=DEFAULT_ARBOOK,
                        help="the arbook program the generators read the switchboards from")
    args = parser.parse_args()
    tools = pathlib.Path(__file__).resolve().parent
    content = ROOT / "content"
    stale = []
    with tempfile.TemporaryDirectory() as scratch:
        out = pathlib.Path(scratch)
        for g in GENERATORS:
            run = subprocess.run([sys.executable, str(tools / g), "--content", str(out), "--arbook", str(args.arbook)],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(f"error: tools/{g} failed: {run.stderr.strip()}", file=sys.stderr)
                return run.returncode
            for written in sorted(p for p in out.rglob("*") if p.is_file()):
                bundled = content / written.relative_to(out)
                if not bundled.is_file() or not filecmp.cmp(written, bundled, shallow=False):
                    stale.append((g, bundled))
                written.unlink()
    for g, bundled in stale:
        print(f"{bundled.relative_to(ROOT)}: not what tools/{g} writes; run python3 tools/{g}", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())

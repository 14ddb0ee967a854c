#!/usr/bin/env python3
"""Writes docs/commands.md from the `arbook` program's own --help texts.

    python3 tools/make_commands_doc.py [--arbook PATH] [--check]

--arbook is the program to ask (default: build/default/apps/arbook/arbook).
With --check nothing is written: the script exits 1 when docs/commands.md
differs from what it would write (CTest runs it so), 0 when they agree.
"""
import argparse
import difflib
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOC = ROOT / "docs" / "commands.md"

INTRO = """# The `arbook` commands

Every subcommand of the `arbook` program prints its help with `--help`; this
page repeats those texts. It is written by `tools/make_commands_doc.py` from
the program itself, and a test fails when the two disagree, so after changing
an option run:

```sh
python3 tools/make_commands_doc.py
```

`arbook --version` prints the version and the commit the program was built
from (`unknown` when it was built outside a git checkout), for example
`arbook 0.1.0 (commit 8d733ce1a2b4)`.

The content folder's default is `$ARBOOK_CONTENT` if set, else the bundled
`content/` (shown below as `content`). Guides: [authoring.md](authoring.md)
for `check`, the [README](../README.md) for `run`.
"""


def help_text(arbook, args):
    out = subprocess.run([arbook, *args, "--help"], capture_output=True, text=True, env={}, check=True).stdout
    # The default content folder is the build's own path: show it as the bundled folder.
    out = out.replace(str(ROOT / "content"), "content")
    # The order of an option's "Excludes:" list follows where the options
    # happen to sit in memory, which differs between builds: sort it.
    out = re.sub(r"Excludes:((?: --\S+)+)", lambda m: "Excludes: " + " ".join(sorted(m.group(1).split())), out)
    return out.rstrip() + "\n"


def subcommands(top_help):
    names, inside = [], False
    for line in top_help.splitlines():
        if line.startswith("Subcommands:"):
            inside = True
        elif inside and re.match(r"^  (\S+)", line):
            names.append(line.split()[0])
        elif inside and line and not line.startswith(" "):
            inside = False
    return names


def render(arbook):
    top = help_text(arbook, [])
    parts = [INTRO, "## `arbook`\n\n```text\n" + top + "```\n"]
    def add(words):
        text = help_text(arbook, words)
        parts.append(f"## `arbook {' '.join(words)}`\n\n```text\n" + text + "```\n")
        for name in subcommands(text):  # a command's own subcommands follow it
            add([*words, name])

    for name in subcommands(top):
        add([name])
    return "\n".join(parts)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--arbook", default=str(ROOT / "build" / "default" / "apps" / "arbook" / "arbook"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    text = render(args.arbook)
    if args.check:
        old = DOC.read_text(encoding="utf-8") if DOC.exists() else ""
        if old == text:
            return 0
        sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), text.splitlines(True),
                                                   "docs/commands.md", "arbook --help"))
        print("docs/commands.md is out of date: run python3 tools/make_commands_doc.py", file=sys.stderr)
        return 1
    DOC.write_text(text, encoding="utf-8")
    print(f"wrote {DOC.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

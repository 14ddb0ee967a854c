#!/usr/bin/env python3
"""Checks the include graph of the engine layer (platform/).

Every source file belongs to one CMake library: the library whose
add_library() lists it, or for a header the library of the .cpp beside it
with the same stem, or else the first library of the nearest folder above it
that has a CMakeLists.txt. The libraries a library may use are those its
target_link_libraries() names, followed transitively.

Two rules, each failure printed as one line naming the file:
  1. No upward include: a file includes only files of its own library or of
     a library its library may use.
  2. No cycle: with a header and its .cpp taken as one unit, the units'
     includes form no cycle.

Usage: check_includes.py [PLATFORM_DIR] [--no-cycle-check LAYER]...
(default: platform/ beside tools/). --no-cycle-check leaves the units of a
layer out of rule 2 (rule 1 still holds for them).
Exit status 0 when both rules hold, 1 otherwise, 2 for a bad argument.
"""
import os
import re
import sys

SOURCE_EXT = (".cpp", ".hpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*"(platform/[^"]+)"', re.M)
ADD_LIBRARY = re.compile(r"add_library\(\s*(\w+)([^)]*)\)", re.S)
LINK = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)
SET = re.compile(r"\bset\(\s*(\w+)([^)]*)\)", re.S)


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_libraries(platform_dir):
    """Library of each listed .cpp, default library per folder, and uses."""
    owner, folder_default, uses = {}, {}, {}
    for folder, _, files in os.walk(platform_dir):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_comments(f.read())
        # A list of sources set once and named in add_library() as ${NAME}.
        lists = {name: body.split() for name, body in SET.findall(text)}
        for name, body in ADD_LIBRARY.findall(text):
            folder_default.setdefault(folder, name)
            uses.setdefault(name, set())
            words = []
            for word in body.split():
                words.extend(lists.get(word[2:-1], []) if word.startswith("${") and word.endswith("}") else [word])
            for word in words:
                if word.endswith(".cpp"):
                    owner[os.path.normpath(os.path.join(folder, word))] = name
        for name, body in LINK.findall(text):
            uses.setdefault(name, set()).update(w for w in body.split() if w.startswith("arbook_"))
    return owner, folder_default, uses


def library_of(path, owner, folder_default, platform_dir):
    path = os.path.normpath(path)
    if path in owner:
        return owner[path]
    stem = os.path.splitext(path)[0]
    if stem + ".cpp" in owner:
        return owner[stem + ".cpp"]
    folder = os.path.dirname(path)
    while True:
        if folder in folder_default:
            return folder_default[folder]
        if os.path.normpath(folder) == os.path.normpath(platform_dir):
            return None
        folder = os.path.dirname(folder)


def closure(uses):
    reach = {}
    for lib in uses:
        seen, todo = set(), list(uses[lib])
        while todo:
            u = todo.pop()
            if u not in seen:
                seen.add(u)
                todo.extend(uses.get(u, ()))
        reach[lib] = seen
    return reach


def layer_of(rel):
    """The layer folder of a path relative to the tree's root (platform/LAYER/...)."""
    parts = os.path.normpath(rel).split(os.sep)
    return parts[1] if len(parts) > 2 else ""


def find_cycle(graph):
    """A list of units forming a cycle, or None."""
    state, stack = {}, []

    def visit(u):
        state[u] = 1
        stack.append(u)
        for v in sorted(graph.get(u, ())):
            if state.get(v) == 1:
                return stack[stack.index(v):] + [v]
            if v not in state:
                found = visit(v)
                if found:
                    return found
        stack.pop()
        state[u] = 2
        return None

    for u in sorted(graph):
        if u not in state:
            found = visit(u)
            if found:
                return found
    return None


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    args, skip = [], set()
    i = 1
    while i < len(argv):
        if argv[i] == "--no-cycle-check" and i + 1 < len(argv):
            skip.add(argv[i + 1])
            i += 2
            continue
        args.append(argv[i])
        i += 1
    platform_dir = os.path.normpath(args[0] if args else os.path.join(here, "..", "platform"))
    if not os.path.isdir(platform_dir):
        print(f"check_includes: {platform_dir}: not a folder", file=sys.stderr)
        return 2
    root = os.path.dirname(platform_dir)
    owner, folder_default, uses = read_libraries(platform_dir)
    reach = closure(uses)
    problems = []
    units = {}
    for folder, _, files in os.walk(platform_dir):
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            lib = library_of(path, owner, folder_default, platform_dir)
            unit = os.path.splitext(rel)[0]
            units.setdefault(unit, set())
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                target_path = os.path.join(root, target)
                if not os.path.exists(target_path):
                    problems.append(f"{rel}: includes {target}, which does not exist")
                    continue
                target_lib = library_of(target_path, owner, folder_default, platform_dir)
                # A header without a .cpp of its own in a folder of the same
                # layer (an interface such as backends/vision/) is open to
                # every library of that layer.
                interface = (layer_of(rel) == layer_of(target)
                             and os.path.splitext(os.path.normpath(target_path))[0] + ".cpp" not in owner)
                if (lib and target_lib and target_lib != lib and not interface
                        and target_lib not in reach.get(lib, ())):
                    problems.append(f"{rel}: upward include of {target} ({lib} may not use {target_lib})")
                target_unit = os.path.splitext(target)[0]
                if target_unit != unit:
                    units[unit].add(target_unit)
    cycle = find_cycle({u: {v for v in vs if layer_of(v) not in skip}
                        for u, vs in units.items() if layer_of(u) not in skip})
    if cycle:
        problems.append("include cycle: " + " -> ".join(cycle))
    for p in problems:
        print(p)
    if not problems:
        print(f"include graph of {os.path.relpath(platform_dir, os.getcwd())}: {len(units)} units, "
              f"no cycle, no upward include")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

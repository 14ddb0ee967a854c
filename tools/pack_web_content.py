#!/usr/bin/env python3
"""Packs the bundled content for the web page: one pack for the shell and one
per book, which the page fetches when the book is opened.

    pack_web_content.py CONTENT OUT_DIR [--features NODE PROGRAM]

A book is a scene of the catalogue whose scene file has a pages folder of
the same name (pages/<stem>/). Each book, and each other scene that shows a
model, has a pack named after its scene file: the scene file, its pages
folder and the files only it names (models with the buffers and textures
their glTF names, sounds). Files several of those name are in "common";
the menus (scenes with no pages and no model), what they name and what no
scene names are in the shell pack, "shell".

With --features, each book's page feature cache (pages/<book>/.features-v1.bin)
is built ahead by running PROGRAM (the web build's arbook.js, under NODE)
on a copy of the content, so the page loads it with the pages instead of
computing it; a cache already beside the pages is never packed.

OUT_DIR receives NAME.pack for each pack and index.json:
    {"packs": {NAME: {"file": "NAME.pack", "bytes": N, "files": N}},
     "scenes": {SCENE: [NAME, ...]},   (the packs a scene needs beyond the shell)
     "sceneFiles": {SCENE_FILE: [NAME, ...]}}   (the same by scene file)
A pack is "ARBPACK1", the index's length (4 bytes, little endian), the index
(JSON: [[path, size], ...], paths relative to the content folder) and the
files' bytes one after another.

Exit status 0, 1 when a feature cache cannot be built, 2 for bad input
(one line naming the file and what is wrong).
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MAGIC = b"ARBPACK1"
CACHE_PREFIX = ".features-v"


def fail(message, status=2):
    print(f"pack_web_content: {message}", file=sys.stderr)
    sys.exit(status)


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        fail(f"{path}: {e}")


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def content_files(content):
    files = []
    for folder, dirs, names in os.walk(content):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, content).replace(os.sep, "/")
            if name.startswith(CACHE_PREFIX) or not os.path.isfile(path) or os.path.islink(path):
                continue
            files.append(rel)
    return files


def named_files(content, scene_file, known):
    """Files a scene names: content paths, sounds under audio/, and what the
    models it names name in turn (buffers, textures)."""
    found = set()
    for s in strings(read_json(os.path.join(content, scene_file))):
        for candidate in (s, "audio/" + s):
            if candidate in known:
                found.add(candidate)
    for model in [f for f in found if f.endswith(".gltf")]:
        base = os.path.dirname(model)
        gltf = read_json(os.path.join(content, model))
        for part in gltf.get("buffers", []) + gltf.get("images", []):
            uri = part.get("uri", "") if isinstance(part, dict) else ""
            rel = os.path.normpath(os.path.join(base, uri)).replace(os.sep, "/")
            if rel in known:
                found.add(rel)
    return found


def plan(content):
    """The packs' files, the packs each scene needs beyond the shell, and the
    books (pack name: scene file) whose page features are built ahead."""
    catalogue = read_json(os.path.join(content, "catalogue.json"))
    scenes = catalogue.get("scenes")
    if not isinstance(scenes, dict):
        fail(f"{os.path.join(content, 'catalogue.json')}: no \"scenes\" object")
    files = content_files(content)
    known = set(files)
    own, names, books = {}, {}, {}  # scene file: its pack; scene file: files it names; books
    for scene, scene_file in scenes.items():
        if not isinstance(scene_file, str) or scene_file not in known:
            fail(f"{os.path.join(content, 'catalogue.json')}: scene '{scene}': no file '{scene_file}'")
        stem = os.path.splitext(os.path.basename(scene_file))[0]
        names[scene_file] = named_files(content, scene_file, known)
        has_pages = os.path.isdir(os.path.join(content, "pages", stem))
        if has_pages:
            books[stem] = scene_file
        # Menus (no pages, no model) are the shell's.
        if has_pages or any(f.endswith(".gltf") for f in names[scene_file]):
            own[scene_file] = stem
    users = {}
    for scene_file, named in names.items():
        for f in named:
            users.setdefault(f, set()).add(scene_file)
    packs = {name: [] for name in ["shell", "common", *sorted(set(own.values()))]}
    for f in files:
        parts = f.split("/")
        by = users.get(f, set())
        # A book's files go with the book even when a scene that shows
        # every book's models (a gallery) names them too.
        book_users = {u for u in by if own.get(u) in books}
        if any(u not in own for u in by):
            pack = "shell"  # a menu names it
        elif len(parts) > 2 and parts[0] == "pages" and parts[1] in books:
            pack = parts[1]
        elif f in own:
            pack = own[f]
        elif not by:
            pack = "shell"  # no scene names it
        elif len(book_users or by) == 1:
            pack = own[next(iter(book_users or by))]
        else:
            pack = "common"  # several books name it
        packs[pack].append(f)
    pack_of = {f: name for name, fs in packs.items() for f in fs}
    needs, file_needs = {}, {}
    for scene, scene_file in scenes.items():
        wanted = {pack_of[f] for f in names[scene_file] | {scene_file}} - {"shell"}
        stem = os.path.splitext(os.path.basename(scene_file))[0]
        if stem in books:
            wanted.add(stem)
        if wanted:
            needs[scene] = file_needs[scene_file] = sorted(wanted, key=lambda n: (n != "common", n))
    return packs, needs, file_needs, books


def build_features(content, books, node, program):
    """Runs the program once per book on a copy of the content: loading a
    book's pages writes its feature cache beside them."""
    for i, (stem, scene_file) in enumerate(sorted(books.items()), 1):
        scene = next(s for s, f in read_json(os.path.join(content, "catalogue.json"))["scenes"].items()
                     if f == scene_file)
        print(f"pack_web_content: page features of {stem} ({i}/{len(books)})", flush=True)
        cmd = [node, "--no-experimental-fetch", program, "run", "--content", content, "--scene", scene,
               "--synthetic", "--frames", "1", "--detection", "in-frame", "--quiet"]
        r = subprocess.run(cmd, capture_output=True, text=True)
        caches = [n for n in os.listdir(os.path.join(content, "pages", stem)) if n.startswith(CACHE_PREFIX)]
        if r.returncode != 0 or not caches:
            fail(f"{program}: the page features of {stem} were not built (status {r.returncode}): "
                 f"{(r.stderr or r.stdout).strip().splitlines()[-1:] or ''}", 1)
        for c in caches:
            yield f"pages/{stem}/{c}"


def write_pack(content, files, path):
    index = [[f, os.path.getsize(os.path.join(content, f))] for f in files]
    head = json.dumps(index, separators=(",", ":")).encode()
    tmp = path + ".part"
    with open(tmp, "wb") as out:
        out.write(MAGIC + struct.pack("<I", len(head)) + head)
        for f, _ in index:
            with open(os.path.join(content, f), "rb") as src:
                shutil.copyfileobj(src, out)
    os.replace(tmp, path)
    return os.path.getsize(path)


def main(argv):
    args = argv[1:]
    features = None
    if "--features" in args:
        at = args.index("--features")
        if len(args) < at + 3:
            fail("--features takes NODE and PROGRAM")
        features = args[at + 1:at + 3]
        del args[at:at + 3]
    if len(args) != 2:
        fail("usage: pack_web_content.py CONTENT OUT_DIR [--features NODE PROGRAM]")
    content, out = (os.path.abspath(a) for a in args)
    if not os.path.isfile(os.path.join(content, "catalogue.json")):
        fail(f"{content}: not a content folder (no catalogue.json)")
    packs, needs, file_needs, books = plan(content)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="arbook-pack-") as work:
        source = content
        if features:
            # The caches are built in a copy: the content folder is left as it is.
            source = os.path.join(work, "content")
            shutil.copytree(content, source, symlinks=True,
                            ignore=lambda d, names: [n for n in names if n.startswith(CACHE_PREFIX)])
            for f in build_features(source, books, *features):
                packs[f.split("/")[1]].append(f)
        index = {"packs": {}, "scenes": needs, "sceneFiles": file_needs}
        for name, files in packs.items():
            size = write_pack(source, files, os.path.join(out, f"{name}.pack"))
            index["packs"][name] = {"file": f"{name}.pack", "bytes": size, "files": len(files)}
    tmp = os.path.join(out, "index.json.part")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(index, f, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(tmp, os.path.join(out, "index.json"))
    total = sum(p["bytes"] for p in index["packs"].values())
    print(f"pack_web_content: {len(packs)} packs, {total / 1e6:.1f} MB, in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

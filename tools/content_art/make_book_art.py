#!/usr/bin/python3
"""Writes the picture-book pages and the models of the bundled books.

    content/pages/<book>/<page>.png   every page of every book: the page's
                                      picture large, its display name, the
                                      book's frame and a ground of its own
                                      (so no two pages look alike; the layout
                                      is in page_layout.py)
    content/models/<Name>.gltf        every model: the picture cut out and
      (with .bin and .png beside it)  made thick, textured front and back,
                                      coloured on its sides; the letters as
                                      glyphs of a bold font made thick

The pictures come from tuxpaint-stamps-default and openclipart-svg (drawn
by rsvg-convert), the fonts from fonts-comic-neue and fonts-dejavu-core
(scripts/deps-content.sh installs them); content/NOTICE.md says which file
came from where. Same packages, same files: each page's ground, band and
frame are placed from its name.

Run with Debian's Python (it needs python3-pil and python3-numpy):
    /usr/bin/python3 tools/content_art/make_book_art.py [--content DIR] [--pages] [--models]
"""

import argparse
import hashlib
import json
import multiprocessing
import pathlib
import random
import subprocess
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from fonts import font, letter_font  # noqa: E402
from models import write_cutout, write_glyph  # noqa: E402
from page_layout import S, band, banner, dark, finish, frame, ground, letters, palette, paste_picture  # noqa: E402
from pictures import picture  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE_W, PAGE_H = 300, 400

# Each book's paper, frame and accent colours.
BOOKS = {
    "Leafwise": ((236, 246, 222), (46, 125, 50), (245, 170, 30)),
    "Age3to6": ((226, 240, 252), (21, 101, 192), (250, 110, 70)),
    "AlphabetLeafwise": ((255, 248, 220), (230, 81, 0), (30, 110, 210)),
    "Fruits": ((255, 238, 228), (198, 40, 40), (250, 190, 20)),
    "Veggies": ((232, 248, 236), (0, 121, 107), (235, 120, 20)),
    "narration": ((245, 236, 250), (106, 27, 154), (250, 180, 40)),
    "music-demo-book": ((245, 236, 250), (106, 27, 154), (250, 180, 40)),
}
TITLES = {"Leafwise": "Animals", "Age3to6": "Animals 3 to 6"}


def rng_for(key):
    return random.Random(int(hashlib.sha256(key.encode()).hexdigest()[:16], 16))


def book_pages(content, book):
    """(page, first content object) of every page anchor of scene file `book`."""
    doc = json.loads((content / "scenes" / f"{book}.json").read_text())
    out = []

    def walk(o):
        for c in o.get("components") or []:
            page = (c.get("fields") or {}).get("page")
            if isinstance(page, str):
                kids = [ch["name"] for ch in o.get("children", [])]
                out.append((page, kids[0] if kids else page))
        for ch in o.get("children") or []:
            walk(ch)

    for o in doc["objects"]:
        walk(o)
    return out


# ---------------------------------------------------------------- pages

SALTS = pathlib.Path(__file__).resolve().parent / "page_salts.json"


def salts():
    """Pages drawn from another seed than their name's: "book/page" -> n,
    found by --settle (each page whose score stayed under 60 drew again)."""
    return json.loads(SALTS.read_text()) if SALTS.is_file() else {}


def draw_page(book, page, subject, names, salt=0):
    paper, colour, accent = BOOKS.get(book, ((240, 240, 240), (80, 80, 80), (200, 150, 40)))
    rng = rng_for(f"{book}/{page}" + (f"#{salt}" if salt else ""))
    image = ground(rng, paper, palette(colour, accent))
    shown = names["pages"].get(page, page)
    if page == "kidscover":
        subjects = ["Lion", "Elephant", "Zebra", "Penguin", "Giraffe", "Frog"]
        rng.shuffle(subjects)
        for i, s in enumerate(subjects):
            x, y = 24 + (i % 2) * 128, 96 + (i // 2) * 74
            paste_picture(image, picture(s), (x, y, x + 124, y + 70), 3)
        band(image, rng, (22, 24, PAGE_W - 22, 86), colour, 16)
        letters(image, rng, TITLES.get(book, book), (22, 24, PAGE_W - 22, 86), colour, 44)
        banner(image, shown, colour, rng)
    elif page == "Instructions":
        paste_picture(image, picture_of_stamp("hobbies/camera_35mm"), (60, 36, 240, 150))
        d = ImageDraw.Draw(image)
        d.rounded_rectangle((26 * S, 165 * S, (PAGE_W - 26) * S, 310 * S), 14 * S, fill=(255, 255, 255),
                            outline=colour, width=3 * S)
        for i, line in enumerate(("Open the app,", "point the phone", "at a page, and", "meet the animal!")):
            d.text((PAGE_W / 2 * S, (188 + 33 * i) * S), line, font=font(26 * S), fill=(40, 40, 40), anchor="mm")
        banner(image, shown, colour, rng)
    elif book == "AlphabetLeafwise":
        d = ImageDraw.Draw(image)
        d.text((78 * S, 96 * S), page, font=letter_font(124 * S), fill=colour, anchor="mm", stroke_width=6 * S,
               stroke_fill=(255, 255, 255))
        d.text((212 * S, 118 * S), page.lower(), font=letter_font(88 * S), fill=dark(colour, 0.7), anchor="mm",
               stroke_width=5 * S, stroke_fill=(255, 255, 255))
        paste_picture(image, picture(subject), (36, 168, 264, 316))
        banner(image, shown, colour, rng)
    else:
        pic = picture(subject)
        if pic.width > 2 * pic.height:  # a long picture lies across the page, to be large
            pic = pic.rotate(rng.choice((-1, 1)) * 32, resample=Image.Resampling.BICUBIC, expand=True)
        paste_picture(image, pic, (50, 46, PAGE_W - 50, 306))
        banner(image, shown, colour, rng)
    frame(image, rng, colour)
    return finish(image)


def picture_of_stamp(path):
    from pictures import stamp
    return stamp(path)


# ---------------------------------------------------------------- main

BOOK_LIST = ["Leafwise", "Age3to6", "AlphabetLeafwise", "Fruits", "Veggies"]


def _write_page(job):
    content, book, page, subject, names, salt = job
    draw_page(book, page, subject, names, salt).save(content / "pages" / book / f"{page}.png", optimize=True)
    return page


def write_pages(content, book, todo, names, salt, label):
    """Draws the pages `todo` ((page, subject) pairs) of `book`, four at a time."""
    (content / "pages" / book).mkdir(parents=True, exist_ok=True)
    jobs = [(content, book, page, subject, names, salt.get(f"{book}/{page}", 0)) for page, subject in todo]
    with multiprocessing.Pool(4) as pool:
        for i, _ in enumerate(pool.imap_unordered(_write_page, jobs)):
            print(f"\r{label}: page {i + 1} of {len(jobs)}", end="", file=sys.stderr)
    print(file=sys.stderr)


def scores(arbook, content, book):
    run = subprocess.run([str(arbook), "pages", "score", "--content", str(content), "--scene", book],
                         capture_output=True, text=True, check=True)
    out = {}
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[1].isdigit():
            out[parts[0]] = int(parts[1])
    return out


SETTLE_AT = 60  # a page scoring less is drawn again


def settle(args):
    """Each round draws every page of a book still under SETTLE_AT from the
    round's seed, and keeps each new picture that scores higher than the one
    it replaces; the others are put back."""
    names = json.loads((ROOT / "content" / "names.json").read_text())
    salt = salts()
    for book in BOOK_LIST:
        pages = dict(book_pages(args.content, book))
        best = scores(args.settle, args.content, book)
        for round_ in range(1, args.rounds + 1):
            weak = sorted(p for p, s in best.items() if s < SETTLE_AT and p in pages)
            print(f"{book}: round {round_}: {len(weak)} pages under {SETTLE_AT}", file=sys.stderr)
            if not weak:
                break
            folder = args.content / "pages" / book
            kept = {p: (folder / f"{p}.png").read_bytes() for p in weak}
            tried = dict(salt, **{f"{book}/{p}": 1000 * round_ + salt.get(f"{book}/{p}", 0) for p in weak})
            write_pages(args.content, book, [(p, pages[p]) for p in weak], names, tried, f"{book} round {round_}")
            now = scores(args.settle, args.content, book)
            for p in weak:
                if now.get(p, 0) > best[p]:
                    best[p], salt[f"{book}/{p}"] = now[p], tried[f"{book}/{p}"]
                else:
                    (folder / f"{p}.png").write_bytes(kept[p])
        SALTS.write_text(json.dumps(dict(sorted(salt.items())), indent=1) + "\n")
        under = sorted(p for p, s in best.items() if s < SETTLE_AT)
        print(f"{book}: {len(under)} pages under {SETTLE_AT}: {' '.join(under)}", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path, default=ROOT / "content")
    parser.add_argument("--pages", action="store_true", help="write the pages only")
    parser.add_argument("--models", action="store_true", help="write the models only")
    parser.add_argument("--settle", type=pathlib.Path, metavar="ARBOOK",
                        help="score the pages with this arbook program and draw each under 60 again from "
                             "another seed, keeping the better picture (the seeds kept are noted in page_salts.json)")
    parser.add_argument("--rounds", type=int, default=3, help="with --settle: how many seeds to try a page with")
    args = parser.parse_args()
    if args.settle:
        return settle(args)
    both = not args.pages and not args.models
    names = json.loads((ROOT / "content" / "names.json").read_text())
    books = BOOK_LIST
    models = {}
    for book in books:
        pages = book_pages(args.content, book)
        if args.pages or both:
            write_pages(args.content, book, pages, names, salts(), book)
        for page, subject in pages:
            if subject not in ("KidsCover", "Instruction"):
                models[subject] = book
    if args.models or both:
        out = args.content / "models"
        out.mkdir(parents=True, exist_ok=True)
        extra = set()
        # The animals books' variant members, the produce books' character.
        for book in ("Age3to6",):
            doc = json.loads((args.content / "scenes" / f"{book}.json").read_text())
            for o in doc["objects"]:
                if o["name"] == "Pages":
                    for p in o["children"]:
                        for ch in p.get("children", []):
                            if ch["name"] not in ("Variants",) and "Variants" not in ch["name"]:
                                extra.add(ch["name"])
        # The speech bubbles of the produce pages, each with its line; the
        # instructions pages' camera.
        from sources import TALK
        extra |= {"Boy", "Pinwheel", "PhotoCamera"} | {"Talk" + item for item in TALK}
        todo = sorted((set(models) | extra) - {"KidsCover", "Instruction"})
        for i, name in enumerate(todo):
            write_cutout(out, name, picture(name))
            print(f"\rmodels: {i + 1} of {len(todo)}", end="", file=sys.stderr)
        print(file=sys.stderr)
        for letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
            write_glyph(out, letter, letter_font(256))
        print(f"models: {len(todo)} cut-outs and 26 letters in {out}", file=sys.stderr)


if __name__ == "__main__":
    main()

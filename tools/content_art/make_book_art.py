#!/usr/bin/python3
"""Writes the picture-book pages and the models of the bundled books.

    content/pages/<book>/<page>.png   every page of every book: the page's
                                      picture large, its display name, the
                                      book's frame and a ground of shapes of
                                      its own (so no two pages look alike)
    content/models/<Name>.gltf        every model: the picture cut out and
      (with .bin and .png beside it)  made thick, textured front and back,
                                      coloured on its sides; the letters as
                                      glyphs of a bold font made thick

The pictures come from tuxpaint-stamps-default, the fonts from
fonts-comic-neue and fonts-dejavu-core (scripts/deps-content.sh installs
them); content/NOTICE.md says which file came from where. Same packages,
same files: the shapes are placed from each page's name.

Run with Debian's Python (it needs python3-pil and python3-numpy):
    /usr/bin/python3 tools/content_art/make_book_art.py [--content DIR] [--pages] [--models]
"""

import argparse
import hashlib
import json
import pathlib
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from fonts import font, letter_font  # noqa: E402
from models import write_cutout, write_glyph  # noqa: E402
from pictures import picture  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE_W, PAGE_H = 300, 400

# Each book's paper and frame colours.
BOOKS = {
    "Leafwise": ((236, 246, 222), (46, 125, 50)),
    "Age3to6": ((226, 240, 252), (21, 101, 192)),
    "AlphabetLeafwise": ((255, 248, 220), (230, 81, 0)),
    "Fruits": ((255, 238, 228), (198, 40, 40)),
    "Veggies": ((232, 248, 236), (0, 121, 107)),
    "narration": ((245, 236, 250), (106, 27, 154)),
    "music-demo-book": ((245, 236, 250), (106, 27, 154)),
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

def ground(rng, paper):
    """The page's ground: the paper, with shapes of three sizes scattered on it."""
    image = Image.new("RGB", (PAGE_W, PAGE_H), paper)
    d = ImageDraw.Draw(image)
    for size, count in ((34, 14), (16, 40), (7, 90)):
        for _ in range(count):
            x, y = rng.uniform(0, PAGE_W), rng.uniform(0, PAGE_H)
            r = size * rng.uniform(0.6, 1.3)
            hue = [rng.randint(120, 245) for _ in range(3)]
            outline = tuple(int(v * 0.55) for v in hue)
            kind = rng.randrange(4)
            if kind == 0:
                d.ellipse((x - r, y - r, x + r, y + r), fill=tuple(hue), outline=outline, width=2)
            elif kind == 1:
                a = rng.uniform(0, 6.3)
                pts = [(x + r * __import__("math").cos(a + k * 2.094), y + r * __import__("math").sin(a + k * 2.094))
                       for k in range(3)]
                d.polygon(pts, fill=tuple(hue), outline=outline, width=2)
            elif kind == 2:
                d.rectangle((x - r, y - r * 0.6, x + r, y + r * 0.6), fill=tuple(hue), outline=outline, width=2)
            else:
                import math
                pts = []
                for k in range(10):
                    rr = r if k % 2 == 0 else r * 0.45
                    pts.append((x + rr * math.cos(k * math.pi / 5), y + rr * math.sin(k * math.pi / 5)))
                d.polygon(pts, fill=tuple(hue), outline=outline, width=2)
    return image


def paste_picture(page, pic, box, halo=5):
    """`pic` scaled to fit `box` (x0, y0, x1, y1), centred, with a white halo."""
    x0, y0, x1, y1 = box
    scale = min((x1 - x0) / pic.width, (y1 - y0) / pic.height)
    w, h = max(1, int(pic.width * scale)), max(1, int(pic.height * scale))
    pic = pic.resize((w, h), Image.Resampling.LANCZOS)
    at = (x0 + (x1 - x0 - w) // 2, y0 + (y1 - y0 - h) // 2)
    alpha = pic.getchannel("A")
    ring = alpha.filter(ImageFilter.MaxFilter(2 * halo + 1))
    page.paste((255, 255, 255), at, ring)
    page.paste(pic, at, alpha)


def fitted_font(text, width, size, make=font):
    f = make(size)
    while size > 12 and f.getlength(text) > width:
        size -= 2
        f = make(size)
    return f


def banner(page, text, colour, rng, y0=322, y1=384):
    """The page's name on a band: each letter a little up or down and turned
    its own way, so that the same word on two pages is not the same shape to
    the tracker."""
    d = ImageDraw.Draw(page)
    y0 += rng.randint(-10, 4)
    left, right = rng.randint(14, 34), rng.randint(14, 34)
    d.rounded_rectangle((left, y0, PAGE_W - right, y1 + rng.randint(-3, 6)), rng.randint(8, 26), fill=colour,
                        outline=(255, 255, 255), width=3)
    f = fitted_font(text, PAGE_W - left - right - 30, 40)
    total = f.getlength(text)
    x = left + (PAGE_W - left - right - total) / 2
    mid = (y0 + y1) / 2
    dark = tuple(int(v * 0.5) for v in colour)
    for ch in text:
        w = f.getlength(ch)
        if ch != " ":
            tile = Image.new("RGBA", (int(w) + 24, 80), (0, 0, 0, 0))
            ImageDraw.Draw(tile).text((tile.width / 2, 40), ch, font=f, fill=(255, 255, 255), anchor="mm",
                                      stroke_width=2, stroke_fill=dark)
            tile = tile.rotate(rng.uniform(-18, 18), resample=Image.Resampling.BICUBIC)
            page.paste(tile, (int(x + w / 2 - tile.width / 2), int(mid - 40 + rng.uniform(-7, 7))), tile)
        x += w


def frame(page, colour):
    d = ImageDraw.Draw(page)
    d.rectangle((0, 0, PAGE_W - 1, PAGE_H - 1), outline=colour, width=12)
    d.rectangle((15, 15, PAGE_W - 16, PAGE_H - 16), outline=(255, 255, 255), width=2)


SALTS = pathlib.Path(__file__).resolve().parent / "page_salts.json"


def salts():
    """Pages drawn from another seed than their name's: "book/page" -> n,
    found by --settle (each page whose score stayed under 60 drew again)."""
    return json.loads(SALTS.read_text()) if SALTS.is_file() else {}


def draw_page(book, page, subject, names, salt=0):
    paper, colour = BOOKS.get(book, ((240, 240, 240), (80, 80, 80)))
    rng = rng_for(f"{book}/{page}" + (f"#{salt}" if salt else ""))
    image = ground(rng, paper)
    shown = names["pages"].get(page, page)
    if page == "kidscover":
        subjects = ["Lion", "Elephant", "Zebra", "Penguin", "Giraffe", "Frog"]
        rng.shuffle(subjects)
        for i, s in enumerate(subjects):
            x, y = 30 + (i % 2) * 125, 95 + (i // 2) * 72
            paste_picture(image, picture(s), (x, y, x + 115, y + 68), 3)
        d = ImageDraw.Draw(image)
        d.rounded_rectangle((22, 24, PAGE_W - 22, 86), 16, fill=colour, outline=(255, 255, 255), width=3)
        title = TITLES.get(book, book)
        d.text((PAGE_W / 2, 55), title, font=fitted_font(title, PAGE_W - 60, 44), fill=(255, 255, 255), anchor="mm")
        banner(image, shown, colour, rng)
    elif page == "Instructions":
        paste_picture(image, picture_of_stamp("hobbies/camera_35mm"), (60, 40, 240, 150))
        d = ImageDraw.Draw(image)
        d.rounded_rectangle((26, 165, PAGE_W - 26, 310), 14, fill=(255, 255, 255), outline=colour, width=3)
        for i, line in enumerate(("Open the app,", "point the phone", "at a page, and", "meet the animal!")):
            d.text((PAGE_W / 2, 188 + 33 * i), line, font=font(26), fill=(40, 40, 40), anchor="mm")
        banner(image, shown, colour, rng)
    elif book == "AlphabetLeafwise":
        d = ImageDraw.Draw(image)
        f = letter_font(120)
        d.text((78, 96), page, font=f, fill=colour, anchor="mm", stroke_width=6, stroke_fill=(255, 255, 255))
        d.text((212, 118), page.lower(), font=letter_font(84), fill=tuple(int(v * 0.7) for v in colour),
               anchor="mm", stroke_width=5, stroke_fill=(255, 255, 255))
        paste_picture(image, picture(subject), (40, 170, 260, 315))
        banner(image, shown, colour, rng)
    else:
        paste_picture(image, picture(subject), (30, 30, PAGE_W - 30, 312))
        banner(image, shown, colour, rng)
    frame(image, colour)
    return image


def picture_of_stamp(path):
    from pictures import stamp
    return stamp(path)


# ---------------------------------------------------------------- main

BOOK_LIST = ["Leafwise", "Age3to6", "AlphabetLeafwise", "Fruits", "Veggies"]


def scores(arbook, content, book):
    import subprocess
    run = subprocess.run([str(arbook), "pages", "score", "--content", str(content), "--scene", book],
                         capture_output=True, text=True, check=True)
    out = {}
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[1].isdigit():
            out[parts[0]] = int(parts[1])
    return out


def settle(args):
    names = json.loads((ROOT / "content" / "names.json").read_text())
    salt = salts()
    for book in BOOK_LIST:
        pages = dict(book_pages(args.content, book))
        for round_ in range(8):
            weak = {p: s for p, s in scores(args.settle, args.content, book).items() if s < 60}
            print(f"{book}: round {round_}: {len(weak)} pages under 60 {sorted(weak)}", file=sys.stderr)
            if not weak:
                break
            for page in weak:
                key = f"{book}/{page}"
                salt[key] = salt.get(key, 0) + 1
                draw_page(book, page, pages[page], names, salt[key]).save(
                    args.content / "pages" / book / f"{page}.png", optimize=True)
    SALTS.write_text(json.dumps(dict(sorted(salt.items())), indent=1) + "\n")

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path, default=ROOT / "content")
    parser.add_argument("--pages", action="store_true", help="write the pages only")
    parser.add_argument("--models", action="store_true", help="write the models only")
    parser.add_argument("--settle", type=pathlib.Path, metavar="ARBOOK",
                        help="with the pages: score them with this arbook program and draw the weak ones again "
                             "from another seed until each scores at least 60 (noted in page_salts.json)")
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
            out = args.content / "pages" / book
            out.mkdir(parents=True, exist_ok=True)
            salt = salts()
            for i, (page, subject) in enumerate(pages):
                draw_page(book, page, subject, names, salt.get(f"{book}/{page}", 0)).save(out / f"{page}.png",
                                                                                       optimize=True)
                print(f"\r{book}: page {i + 1} of {len(pages)}", end="", file=sys.stderr)
            print(file=sys.stderr)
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

#!/usr/bin/env python3
"""`arbook pages score` against the recall measured on the hard camera.

For each book (and, with --photos, the photographs used as pages) it runs
`arbook tracking-report --level hard --per-page` (runs of one picture, every
picture a fresh placement) for each page's share found where it fills a
quarter of the picture or more, tilted up to 45 degrees, and
`arbook pages score --json` for the score, the share of its own pictures
the page was found in and the reasons. The report's pictures are not the
score's: another seed, and more of them. Then it prints, for every page
and for each book, the rank correlation of score and share found, how many
pages found in under 90 % score below 50 and how many found in 90 % or more
score 50 or more, and how far the score's share lies from the report's.

  --markdown FILE  writes the table of score against recall for every page.

Every run is seeded, so the same build gives the same figures. The long part
is the tracking report (about 20 ms a picture on one core); --jobs runs
books side by side. Saved reports can be read again with --reports DIR
(written there by an earlier run with --save DIR).
"""
import argparse
import concurrent.futures
import json
import math
import os
import re
import subprocess
import sys

BOOKS = ["Leafwise", "3to6", "AlphabetLeafwise", "Fruits", "Veggies"]
SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
PHOTOS = ["astronaut.png", "camera.png", "chelsea.png", "coffee.png", "coins.png", "hubble_deep_field.jpg",
          "ihc.png", "retina.jpg", "rocket.jpg", "text.png"]
BACKGROUNDS = ["brick.png", "grass.png", "gravel.png", "cell.png"]
# Shots per page of the book: about a quarter of them are 25 %+ up to 45 degrees.
SHOTS_PER_PAGE = 600
# Not the score's own seed (1): the report draws other pictures.
SEED = 2027
WEAK = 50
GOAL = 0.90


def report_args(arbook, content, book, pages, shots, seed):
    bg = [os.path.join(SKIMAGE, b) for b in BACKGROUNDS]
    args = [arbook, "tracking-report", "--content", content, "--level", "hard", "--no-baseline", "--per-page",
            "--frames-per-shot", "1", "--empty", "0", "--other-frames", "0", "--departures", "0",
            "--shots", str(shots * pages), "--seed", str(seed), "--backgrounds", *bg]
    if book == "photos":
        return args + ["--photos", *[os.path.join(SKIMAGE, p) for p in PHOTOS]]
    return args + ["--scene", book]


def recall_of(text):
    """page -> (pictures, share found, score) from a --per-page report."""
    out = {}
    table = False
    for line in text.splitlines():
        if line.startswith("page, 25 %+ up to 45"):
            table = True
            continue
        if not table:
            continue
        m = re.match(r"^  (\S+)\s+(\d*)\s+(\d+)\s+(?:([\d.]+)%|-)\s*$", line)
        if not m:
            table = False
            continue
        frames = int(m.group(3))
        if frames:
            out[m.group(1)] = (frames, float(m.group(4)) / 100, int(m.group(2)) if m.group(2) else None)
    return out


def scores_of(arbook, content, book):
    if book == "photos":
        return None
    text = subprocess.run([arbook, "pages", "score", "--json", "--content", content, "--scene", book],
                          check=True, capture_output=True, text=True).stdout
    return {p["page"]: p for p in json.loads(text.splitlines()[0])["pages"]}


def spearman(xs, ys):
    def ranks(v):
        order = sorted(range(len(v)), key=lambda i: v[i])
        r = [0.0] * len(v)
        k = 0
        while k < len(order):  # ties share their mean rank
            j = k
            while j + 1 < len(order) and v[order[j + 1]] == v[order[k]]:
                j += 1
            for i in order[k:j + 1]:
                r[i] = (k + j) / 2
            k = j + 1
        return r
    rx, ry = ranks(xs), ranks(ys)
    mx, my = sum(rx) / len(rx), sum(ry) / len(ry)
    cov = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    den = math.sqrt(sum((a - mx) ** 2 for a in rx) * sum((b - my) ** 2 for b in ry))
    return cov / den if den else float("nan")


def agreement(rows):
    """Pages under 90 % scoring below 50, pages at 90 % or more scoring 50 or more."""
    low = [r for r in rows if r["recall"] < GOAL]
    high = [r for r in rows if r["recall"] >= GOAL]
    return (sum(r["score"] < WEAK for r in low), len(low), sum(r["score"] >= WEAK for r in high), len(high))


def summary(rows):
    line = "{} pages: rank correlation {:.2f}; under 90 % below 50: {}/{}, 90 % or more at 50 or more: {}/{}".format(
        len(rows), spearman([r["score"] for r in rows], [r["recall"] for r in rows]), *agreement(rows))
    own = [r for r in rows if r.get("share") is not None]
    if own:
        gap = [r["share"] - r["recall"] for r in own]
        line += "; share found, the score's less the report's: mean {:+.1f}, rms {:.1f} points".format(
            100 * sum(gap) / len(gap), 100 * math.sqrt(sum(g * g for g in gap) / len(gap)))
    return line


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--arbook", default="build/default/apps/arbook/arbook")
    ap.add_argument("--content", default="content")
    ap.add_argument("--books", nargs="*", default=BOOKS)
    ap.add_argument("--photos", action="store_true", help="also the photographs of python3-skimage as a book")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--shots", type=int, default=SHOTS_PER_PAGE, help="runs of one picture for each page of a book")
    ap.add_argument("--seed", type=int, default=SEED, help="the report's seed")
    ap.add_argument("--save", help="keep each book's tracking report and scores in this folder")
    ap.add_argument("--reports", help="read the tracking reports and scores saved in this folder instead")
    ap.add_argument("--markdown")
    args = ap.parse_args()
    books = list(args.books) + (["photos"] if args.photos else [])

    def measure(book):
        name = os.path.join(args.reports or args.save or "", book)
        if args.reports:
            with open(name + ".txt") as f:
                text = f.read()
            scores = None
            if os.path.exists(name + ".json"):
                with open(name + ".json") as f:
                    scores = json.load(f)
            return book, (text, scores)
        scores = scores_of(args.arbook, args.content, book)
        pages = 10 if book == "photos" else len(scores)
        print(f"measuring {book} ({pages} pages)...", file=sys.stderr, flush=True)
        text = subprocess.run(report_args(args.arbook, args.content, book, pages, args.shots, args.seed), check=True,
                              capture_output=True, text=True).stdout
        if args.save:
            os.makedirs(args.save, exist_ok=True)
            with open(name + ".txt", "w") as f:
                f.write(text)
            if scores is not None:
                with open(name + ".json", "w") as f:
                    json.dump(scores, f)
        return book, (text, scores)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        measured = dict(pool.map(measure, books))
    rows = []
    for book in books:
        text, scores = measured[book]
        recall = recall_of(text)
        for page, (pictures, share, reported) in recall.items():
            s = (scores or {}).get(page)
            if s is None and reported is None:
                continue
            rows.append({"book": book, "page": page, "pictures": pictures, "recall": share,
                         "score": s["score"] if s else reported, "problem": s["problem"] if s else "",
                         "own": s["pictures"] if s else None,
                         "share": s["found"] / s["pictures"] if s and s["pictures"] else None})
    bundled = [r for r in rows if r["book"] != "photos"]
    lines = []
    for label, part in [("all bundled", bundled)] + [(b, [r for r in rows if r["book"] == b]) for b in books]:
        if part:
            lines.append(f"{label}, {summary(part)}")
    for line in lines:
        print(line)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write("# Page scores against measured recall\n\n"
                    "Written by `tools/score_vs_recall.py --markdown` (see docs/tracking.md, \"Scores against "
                    "measured recall\"): each page's `arbook pages score`, with the share of its own pictures "
                    "it was found in, beside the share of the accuracy report's pictures the tracker found it "
                    "in on the hard camera (other pictures, more of them), where it fills a quarter of the "
                    "picture or more tilted up to 45 degrees. The photographs are not a book: their score is "
                    "the one the accuracy report gives.\n\n")
            for line in lines:
                f.write(f"- {line}\n")
            f.write("\n| book | page | score | found (score's pictures) | found (report's pictures) | why weak |\n"
                    "| --- | --- | --- | --- | --- | --- |\n")
            for r in sorted(rows, key=lambda r: (r["book"], -r["recall"], r["page"])):
                why = r["problem"] if r["score"] < WEAK else ""
                own = f"{100 * r['share']:.1f} % of {r['own']}" if r["share"] is not None else "-"
                f.write(f"| {r['book']} | {r['page']} | {r['score']} | {own} | "
                        f"{100 * r['recall']:.1f} % of {r['pictures']} | {why} |\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""`arbook pages score` against the recall measured on the hard camera.

For each book (and, with --photos, the photographs used as pages) it runs
`arbook tracking-report --level hard --per-page` (runs of one picture, every
picture a fresh placement) for each page's share found where it fills a
quarter of the picture or more, tilted up to 45 degrees, and
`arbook pages score --json` for the score and its terms. Then:

  --fit     fits the score's terms to the recall on half of the pages (those
            whose name's CRC32 is even) and checks the fit on the other half;
            prints the weights to put in kTermWeights (page_score.hpp).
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
import zlib

BOOKS = ["Leafwise", "3to6", "AlphabetLeafwise", "Fruits", "Veggies"]
SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
PHOTOS = ["astronaut.png", "camera.png", "chelsea.png", "coffee.png", "coins.png", "hubble_deep_field.jpg",
          "ihc.png", "retina.jpg", "rocket.jpg", "text.png"]
BACKGROUNDS = ["brick.png", "grass.png", "gravel.png", "cell.png"]
# Shots per page of the book: about a quarter of them are 25 %+ up to 45 degrees.
SHOTS_PER_PAGE = 200
WEAK = 50
GOAL = 0.90
# Score from predicted recall: 100 * recall ** EXPONENT puts 90 % at 50.
EXPONENT = math.log(0.5) / math.log(GOAL)

ROW = re.compile(r"^  (\S+)\s+(\d*)\s+(\d+)\s+([\d.]+)%|^  (\S+)\s+(\d*)\s+(0)\s+-")


def report_args(arbook, content, book, pages):
    bg = [os.path.join(SKIMAGE, b) for b in BACKGROUNDS]
    args = [arbook, "tracking-report", "--content", content, "--level", "hard", "--no-baseline", "--per-page",
            "--frames-per-shot", "1", "--empty", "0", "--other-frames", "0", "--departures", "0",
            "--shots", str(SHOTS_PER_PAGE * pages), "--backgrounds", *bg]
    if book == "photos":
        return args + ["--photos", *[os.path.join(SKIMAGE, p) for p in PHOTOS]]
    return args + ["--scene", book]


def recall_of(text):
    """page -> (pictures, share found) from a --per-page report."""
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
            out[m.group(1)] = (frames, float(m.group(4)) / 100)
    return out


def scores_of(arbook, content, book):
    if book == "photos":
        return None
    text = subprocess.run([arbook, "pages", "score", "--json", "--content", content, "--scene", book],
                          check=True, capture_output=True, text=True).stdout
    return {p["page"]: p for p in json.loads(text.splitlines()[0])["pages"]}


def solve(a, b):
    """Least squares a x = b by the normal equations (small systems)."""
    n = len(a[0])
    m = [[sum(r[i] * r[j] for r in a) for j in range(n)] + [sum(r[i] * y for r, y in zip(a, b))] for i in range(n)]
    for i in range(n):
        m[i][i] += 1e-6  # a little ridge, for terms that barely vary
    for i in range(n):
        p = max(range(i, n), key=lambda k: abs(m[k][i]))
        m[i], m[p] = m[p], m[i]
        for k in range(n):
            if k != i:
                f = m[k][i] / m[i][i]
                m[k] = [x - f * y for x, y in zip(m[k], m[i])]
    return [m[i][n] / m[i][i] for i in range(n)]


def fit_nonnegative(rows, names):
    """Intercept plus non-negative weights: drop a term whose weight comes out negative, fit again."""
    keep = list(range(len(names)))
    while True:
        a = [[1.0] + [r["terms"][names[i]] for i in keep] for r in rows]
        x = solve(a, [r["recall"] for r in rows])
        neg = [keep[j] for j, w in enumerate(x[1:]) if w < 0]
        if not neg:
            weights = [0.0] * len(names)
            for j, i in enumerate(keep):
                weights[i] = x[1 + j]
            return x[0], weights
        keep = [i for i in keep if i not in neg]


def predict(intercept, weights, names, row):
    return min(1.0, max(0.0, intercept + sum(w * row["terms"][n] for w, n in zip(weights, names))))


def spearman(xs, ys):
    def ranks(v):
        order = sorted(range(len(v)), key=lambda i: v[i])
        r = [0.0] * len(v)
        for k, i in enumerate(order):
            r[i] = k
        return r
    rx, ry = ranks(xs), ranks(ys)
    mx, my = sum(rx) / len(rx), sum(ry) / len(ry)
    cov = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    return cov / math.sqrt(sum((a - mx) ** 2 for a in rx) * sum((b - my) ** 2 for b in ry))


def agreement(rows, key):
    """Pages under 90 % scoring below 50, pages at 90 % or more scoring 50 or more."""
    low = [r for r in rows if r["recall"] < GOAL]
    high = [r for r in rows if r["recall"] >= GOAL]
    return (sum(r[key] < WEAK for r in low), len(low), sum(r[key] >= WEAK for r in high), len(high))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--arbook", default="build/default/apps/arbook/arbook")
    ap.add_argument("--content", default="content")
    ap.add_argument("--books", nargs="*", default=BOOKS)
    ap.add_argument("--photos", action="store_true", help="also the photographs of python3-skimage as a book")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--save", help="keep each book's tracking report in this folder")
    ap.add_argument("--reports", help="read the tracking reports saved in this folder instead of running them")
    ap.add_argument("--fit", action="store_true")
    ap.add_argument("--markdown")
    args = ap.parse_args()
    books = list(args.books) + (["photos"] if args.photos else [])

    def measure(book):
        name = os.path.join(args.reports or args.save or "", book + ".txt")
        if args.reports:
            with open(name) as f:
                return book, f.read()
        pages = 10 if book == "photos" else len(scores_of(args.arbook, args.content, book))
        print(f"measuring {book} ({pages} pages)...", file=sys.stderr, flush=True)
        text = subprocess.run(report_args(args.arbook, args.content, book, pages), check=True,
                              capture_output=True, text=True).stdout
        if args.save:
            os.makedirs(args.save, exist_ok=True)
            with open(name, "w") as f:
                f.write(text)
        return book, text

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        texts = dict(pool.map(measure, books))
    rows = []
    for book in books:
        recall = recall_of(texts[book])
        scores = scores_of(args.arbook, args.content, book)
        if scores is None:  # photographs: the report's own score column
            for line in texts[book].splitlines():
                m = re.match(r"^  (\S+)\s+(\d+)\s+(\d+)\s+([\d.]+)%\s*$", line)
                if m and m.group(1) in recall:
                    rows.append({"book": book, "page": m.group(1), "score": int(m.group(2)), "terms": None,
                                 "pictures": recall[m.group(1)][0], "recall": recall[m.group(1)][1]})
            continue
        for page, s in scores.items():
            if page in recall:
                rows.append({"book": book, "page": page, "score": s["score"], "terms": s["terms"],
                             "problem": s["problem"], "pictures": recall[page][0], "recall": recall[page][1]})
    for r in rows:
        r["half"] = "fit" if zlib.crc32(f"{r['book']}/{r['page']}".encode()) % 2 == 0 else "held out"

    scored = [r for r in rows if r["terms"]]
    # The order of kTermNames in page_score.hpp.
    names = ["small", "features", "spread", "flat", "repeated", "closeness"]
    if args.fit and scored:
        fit = [r for r in scored if r["half"] == "fit"]
        held = [r for r in scored if r["half"] != "fit"]
        intercept, weights = fit_nonnegative(fit, names)
        print("fit on {} pages: kTermWeights{{{}}}; kTermIntercept = {:.4f}".format(
            len(fit), ", ".join(f"{w:.4f}" for w in weights), intercept))
        for r in scored:
            r["fitted"] = round(100 * predict(intercept, weights, names, r) ** EXPONENT)
        for label, part in (("fit", fit), ("held out", held)):
            err = [predict(intercept, weights, names, r) - r["recall"] for r in part]
            print(f"{label}: {len(part)} pages, recall error rms {math.sqrt(sum(e * e for e in err) / len(err)):.3f}, "
                  f"rank correlation {spearman([r['fitted'] for r in part], [r['recall'] for r in part]):.2f}; "
                  "under 90 % below 50: {}/{}, 90 % or more at 50 or more: {}/{}".format(*agreement(part, "fitted")))
    for label, part in (("all", scored), ("held out", [r for r in scored if r["half"] != "fit"])):
        if part:
            print(f"as scored now, {label}: {len(part)} pages, rank correlation "
                  f"{spearman([r['score'] for r in part], [r['recall'] for r in part]):.2f}; "
                  "under 90 % below 50: {}/{}, 90 % or more at 50 or more: {}/{}".format(*agreement(part, "score")))
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write("# Page scores against measured recall\n\n"
                    "Written by `tools/score_vs_recall.py --markdown` (see docs/tracking.md, \"Scores against "
                    "measured recall\"): each page's `arbook pages score` beside the share of pictures the "
                    "tracker found it in on the hard camera, where it fills a quarter of the picture or more "
                    "tilted up to 45 degrees. \"fit\" pages were used to fit the score's weights, \"held out\" "
                    "pages only to check them. The photographs are not a book: their score is the one the "
                    "accuracy report gives.\n\n")
            for label, part in (("all", scored), ("held out", [r for r in scored if r["half"] != "fit"])):
                if part:
                    f.write(f"- {label}, {len(part)} pages: rank correlation of score and share found "
                            f"{spearman([r['score'] for r in part], [r['recall'] for r in part]):.2f}; "
                            "found in under 90 % and scoring below 50: {} of {}; found in 90 % or more and "
                            "scoring 50 or more: {} of {}\n".format(*agreement(part, "score")))
            f.write("\n| book | page | score | pictures | found | half | why weak |\n"
                    "| --- | --- | --- | --- | --- | --- | --- |\n")
            for r in sorted(rows, key=lambda r: (r["book"], -r["recall"], r["page"])):
                why = r.get("problem", "") if r["score"] < WEAK else ""
                f.write(f"| {r['book']} | {r['page']} | {r['score']} | {r['pictures']} | {100 * r['recall']:.1f} % "
                        f"| {r['half']} | {why} |\n")


if __name__ == "__main__":
    main()

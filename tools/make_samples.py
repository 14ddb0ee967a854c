#!/usr/bin/env python3
"""Writes the samples the camera docs use, with arbook itself:

- samples/tour.motion: a motion file for the synthetic camera (three
  Leafwise pages, with gaps between them);
- samples/clip.mp4: that tour recorded at 320x240 (`--record-video`), for
  `--video`;
- samples/calibration/board-NN.png: a 9x6 chessboard drawn by the synthetic
  camera at ten poses, for `arbook calibrate --images` (the lens: 640x480,
  60 degrees vertical field of view, so fx = fy = 415.7, cx 320, cy 240);
- samples/board.mp4: the same poses held 8 pictures each, for `arbook
  calibrate --video ... --every 8`.

The chessboard is a page of a scratch book that lives only while the script
runs. Python 3 and arbook, nothing else. Run from anywhere:

    python3 tools/make_samples.py [--arbook PATH] [--out DIR]
"""
import argparse
import json
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_ARBOOK = ROOT / "build" / "default" / "apps" / "arbook" / "arbook"

TOUR = """\
# Three Leafwise pages in turn, with the empty desk between them: the sample
# motion file (tools/make_samples.py writes it and records samples/clip.mp4
# from it, 210 pictures: 3.5 s at 60 frames a second).
seed 5
show zebra 70 coverage=0.3..0.45 tilt=0..25 turn=-10..10 noise=2
empty 15
show cat 70 coverage=0.25 tilt=30 direction=90 x=-0.2..0.2 noise=2
empty 15
show bat 40 coverage=0.4 turn=10 light=0.8 noise=2
"""

# The chessboard's poses: face-on, then tilted towards each side and corner,
# as a person moving a printed board in front of a camera would.
POSES = [
    "coverage=0.45 tilt=0",
    "coverage=0.4 tilt=30 direction=0 turn=5 x=0.3",
    "coverage=0.4 tilt=30 direction=90 turn=-5 y=0.3",
    "coverage=0.35 tilt=35 direction=180 x=-0.4",
    "coverage=0.35 tilt=35 direction=270 y=-0.4",
    "coverage=0.3 tilt=40 direction=45 turn=15 x=0.5 y=0.4",
    "coverage=0.3 tilt=40 direction=135 turn=-15 x=-0.5 y=0.4",
    "coverage=0.3 tilt=40 direction=225 turn=20 x=-0.5 y=-0.4",
    "coverage=0.3 tilt=40 direction=315 turn=-20 x=0.5 y=-0.4",
    "coverage=0.5 tilt=20 direction=60 turn=30",
]
BOARD_COLS, BOARD_ROWS = 10, 7  # squares: 9x6 inner corners
VIDEO_HOLD = 8  # pictures each pose stays in board.mp4


def grey_png(path, width, height, pixels):
    """Writes 8-bit grey `pixels` (bytes, rows top first) as a PNG."""
    raw = b"".join(b"\x00" + pixels[y * width:(y + 1) * width] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def board_book(folder):
    """A book of one page, the chessboard with a white margin, in `folder`."""
    square, margin = 40, 40
    width, height = BOARD_COLS * square + 2 * margin, BOARD_ROWS * square + 2 * margin
    pixels = bytearray(b"\xff" * (width * height))
    for y in range(margin, height - margin):
        for x in range(margin, width - margin):
            if ((x - margin) // square + (y - margin) // square) % 2 == 0:
                pixels[y * width + x] = 0
    (folder / "pages" / "Board").mkdir(parents=True)
    (folder / "scenes").mkdir()
    grey_png(folder / "pages" / "Board" / "board.png", width, height, bytes(pixels))
    (folder / "catalogue.json").write_text(json.dumps({"start": "Board", "scenes": {"Board": "scenes/Board.json"}}))
    anchor = {"class": "PageAnchor", "fields": {"page": "board", "size": 0.2}}
    (folder / "scenes" / "Board.json").write_text(json.dumps({"objects": [{"name": "Board", "components": [anchor]}]}))


def y4m_to_pngs(clip, folder, stem):
    """Each picture of a .y4m clip as a grey PNG (its luma plane)."""
    data = clip.read_bytes()
    end = data.index(b"\n")
    header = data[:end].split()
    width = int(next(h for h in header if h.startswith(b"W"))[1:])
    height = int(next(h for h in header if h.startswith(b"H"))[1:])
    at, n = end + 1, 0
    while at < len(data):
        if data[at:at + 6] != b"FRAME\n":
            sys.exit(f"error: {clip}: picture {n} does not start with FRAME")
        at += 6
        grey_png(folder / f"{stem}-{n:02d}.png", width, height, data[at:at + width * height])
        at += width * height * 3 // 2
        n += 1
    return n


def run(arbook, *args):
    result = subprocess.run([str(arbook), *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"error: arbook {' '.join(args)}: {result.stderr.strip() or result.stdout.strip()}")
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--arbook", type=pathlib.Path, default=DEFAULT_ARBOOK, help="the arbook program")
    parser.add_argument("--out", type=pathlib.Path, default=ROOT / "samples", help="where the samples go")
    opt = parser.parse_args()
    if not opt.arbook.is_file():
        sys.exit(f"error: {opt.arbook}: no arbook program (build it first, or give --arbook PATH)")
    out = opt.out
    out.mkdir(parents=True, exist_ok=True)
    content = str(ROOT / "content")

    tour = out / "tour.motion"
    tour.write_text(TOUR)
    run(opt.arbook, "run", "--content", content, "--scene", "Leafwise", "--synthetic", str(tour), "--picture-size",
        "320x240", "--record-video", str(out / "clip.mp4"), "--quiet")

    calibration = out / "calibration"
    calibration.mkdir(exist_ok=True)
    for old in calibration.glob("board-*.png"):
        old.unlink()
    with tempfile.TemporaryDirectory(prefix="arbook-samples-") as scratch:
        book = pathlib.Path(scratch) / "book"
        book.mkdir()
        board_book(book)
        stills = pathlib.Path(scratch) / "board.motion"
        stills.write_text("".join(f"show board 1 {pose}\n" for pose in POSES))
        clip = pathlib.Path(scratch) / "board.y4m"
        run(opt.arbook, "run", "--content", str(book), "--synthetic", str(stills), "--record-video", str(clip),
            "--quiet")
        pictures = y4m_to_pngs(clip, calibration, "board")
        held = pathlib.Path(scratch) / "board-video.motion"
        held.write_text("".join(f"show board {VIDEO_HOLD} {pose}\n" for pose in POSES))
        run(opt.arbook, "run", "--content", str(book), "--synthetic", str(held), "--record-video",
            str(out / "board.mp4"), "--quiet")
        lens = pathlib.Path(scratch) / "lens.yml"
        from_stills = run(opt.arbook, "calibrate", "--images", str(calibration), "--board", "9x6", "--output",
                          str(lens)).strip()
        from_video = run(opt.arbook, "calibrate", "--video", str(out / "board.mp4"), "--every", str(VIDEO_HOLD),
                         "--board", "9x6", "--output", str(lens)).strip()
    print(f"{pictures} calibration pictures: {from_stills.split(': ', 1)[1]}")
    print(f"board.mp4: {from_video.split(': ', 1)[1]}")
    for f in [tour, out / "clip.mp4", out / "board.mp4", calibration]:
        size = f.stat().st_size if f.is_file() else sum(p.stat().st_size for p in f.iterdir())
        print(f"{f.relative_to(out)}: {size / 1024:.0f} KiB")


if __name__ == "__main__":
    main()

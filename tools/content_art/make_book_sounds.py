#!/usr/bin/python3
"""Writes the clips the books' sound controls play.

    content/audio/animals/<Subject>.ogg   one per sound control of the
                                          first-edition animals book
                                          ("ElephantSound" plays
                                          animals/Elephant.ogg): the
                                          animal's own sound where a stamp of
                                          tuxpaint-stamps-default has one,
                                          else its name, spoken
    content/audio/letters/<L>.ogg         the alphabet's letter sounds: the
                                          letter, then its word ("A. A is
                                          for astronaut.")

Speech is espeak-ng's; every clip is trimmed of leading silence, kept under
four seconds, brought to one loudness (RMS -20 dBFS, peaks limited) by sox
and stored as Ogg Vorbis by oggenc. Needs sox, espeak-ng, vorbis-tools and
tuxpaint-stamps-default (scripts/deps-content.sh).

Run: /usr/bin/python3 tools/content_art/make_book_sounds.py [--content DIR]
"""

import argparse
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from sources import SOUND, STAMPS  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
RATE = "22050"
TARGET_RMS = -20.0  # dBFS
LONGEST = "4"       # seconds

def need(tool):
    if not shutil.which(tool):
        raise SystemExit(f"error: {tool} is not installed; run scripts/deps-content.sh")


def run(*args):
    # sox in its repeatable mode: its dither the same from one run to the next.
    args = (args[0], "-R", *args[1:]) if args[0] == "sox" else args
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"error: {args[0]} failed: {done.stderr.strip()}")
    return done


def rms_db(wav):
    stats = run("sox", wav, "-n", "stats").stderr
    match = re.search(r"RMS lev dB\s+(-?[\d.]+|-inf)", stats)
    return None if not match or match.group(1) == "-inf" else float(match.group(1))


def finish(raw, out, work):
    """`raw` trimmed, cut, brought to the one loudness and written as `out`;
    False, writing nothing, when `raw` is silent (the giraffe's is)."""
    cut, wav = work / "cut.wav", work / "clip.wav"
    run("sox", raw, "-r", RATE, "-c", "1", "-b", "16", cut, "silence", "1", "0.02", "0.5%", "trim", "0", LONGEST)
    run("sox", cut, wav, "fade", "t", "0.01", "reverse", "fade", "t", "0.15", "reverse")
    if rms_db(wav) is None:
        return False
    # The limiter takes some of the gain back from loud peaks: a second
    # round brings what it left to the target.
    level = work / "level.wav"
    run("sox", wav, level, "gain", "-l", f"{TARGET_RMS - rms_db(wav):.2f}")
    out.parent.mkdir(parents=True, exist_ok=True)
    final = work / "final.wav"
    run("sox", level, final, "gain", "-l", f"{TARGET_RMS - rms_db(level):.2f}")
    # oggenc with a fixed stream number: the same clip gives the same file.
    run("oggenc", "-Q", "-q", "2", "-s", "1", "-o", out, final)
    return True


def speak(text, work):
    raw = work / "speech.wav"
    run("espeak-ng", "-v", "en-gb", "-s", "140", "-p", "55", "-w", raw, "--", text)
    return raw


def scene_objects(content, book):
    doc = json.loads((content / "scenes" / f"{book}.json").read_text())
    out = []

    def walk(o, path):
        here = f"{path}/{o['name']}" if path else o["name"]
        out.append(here)
        for ch in o.get("children") or []:
            walk(ch, here)

    for o in doc["objects"]:
        walk(o, "")
    return out


def words(name):
    return re.sub(r"(?<=[a-z])(?=[A-Z])", " ", name).lower()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path, default=ROOT / "content")
    args = parser.parse_args()
    for tool in ("sox", "espeak-ng", "oggenc"):
        need(tool)
    names = json.loads((ROOT / "content" / "names.json").read_text())
    audio = args.content / "audio"
    controls = [p.rsplit("/", 1)[1][:-len("Sound")] for p in scene_objects(args.content, "Leafwise")
                if p.startswith("Canvas/SoundControls/") and p.endswith("Sound")]
    letters = sorted(page for page in names["pages"] if len(page) == 1 and page.isupper())
    total = len(controls) + len(letters)
    with tempfile.TemporaryDirectory() as scratch:
        work = pathlib.Path(scratch)
        for i, subject in enumerate(controls):
            stamp = SOUND.get(subject)
            raw = pathlib.Path(STAMPS) / f"{stamp}.ogg" if stamp else None
            out = audio / "animals" / f"{subject}.ogg"
            if raw is None or not raw.is_file() or not finish(raw, out, work):
                if not finish(speak(names["models"].get(subject, words(subject)), work), out, work):
                    raise SystemExit(f"error: espeak-ng said nothing for '{subject}'")
            print(f"\rclips: {i + 1} of {total}", end="", file=sys.stderr)
        for i, letter in enumerate(letters):
            if not finish(speak(f"{letter}. {names['pages'][letter]}.", work), audio / "letters" / f"{letter}.ogg", work):
                raise SystemExit(f"error: espeak-ng said nothing for '{letter}'")
            print(f"\rclips: {len(controls) + i + 1} of {total}", end="", file=sys.stderr)
    print(f"\n{total} clips in {audio}/animals and {audio}/letters", file=sys.stderr)


if __name__ == "__main__":
    main()

"""The fonts of the books' pages and letters, from Debian's font packages."""

import pathlib

from PIL import ImageFont

# fonts-comic-neue (OFL-1.1): the pages' names and titles, a friendly hand.
TEXT_FONT = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf"
# fonts-dejavu-core (Bitstream Vera licence): the alphabet's letters, bold and plain.
LETTER_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def _load(path, size):
    if not pathlib.Path(path).is_file():
        raise SystemExit(f"error: {path}: font not installed; run scripts/deps-content.sh")
    return ImageFont.truetype(path, size)


def font(size):
    return _load(TEXT_FONT, size)


def letter_font(size):
    return _load(LETTER_FONT, size)

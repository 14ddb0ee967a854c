#!/usr/bin/env bash
# Installs what the content tools need to make the books' pages, models and
# clips again (tools/content_art/make_book_art.py, make_book_sounds.py): the
# pictures (stamps, clip art drawings and rsvg-convert to draw them) and
# recordings, the fonts, Debian's Python with PIL and numpy,
# sox, espeak-ng and oggenc. Builds and tests never need these: the
# content they write is committed. As root it installs what is missing;
# otherwise it prints the apt-get line to run.
set -euo pipefail
packages=(tuxpaint-stamps-default openclipart-svg librsvg2-bin fonts-comic-neue fonts-dejavu-core python3-pil python3-numpy
  sox libsox-fmt-all espeak-ng vorbis-tools)
cd "$(dirname "$0")/.."
scripts/install-packages.sh "${packages[@]}"

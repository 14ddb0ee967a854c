#!/usr/bin/env bash
# Installs what the content tools need to make the books' pages, models and
# clips again (tools/content_art/make_book_art.py, make_book_sounds.py): the
# pictures and recordings, the fonts, Debian's Python with PIL and numpy,
# sox, espeak-ng and oggenc. Builds and tests never need these: the
# content they write is committed. As root it installs what is missing;
# otherwise it prints the apt-get line to run.
set -euo pipefail
packages=(tuxpaint-stamps-default fonts-comic-neue fonts-dejavu-core python3-pil python3-numpy
  sox libsox-fmt-all espeak-ng vorbis-tools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "deps-content.sh: run as root: apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"

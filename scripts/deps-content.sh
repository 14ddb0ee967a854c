#!/usr/bin/env bash
# Installs what the content tools need to make the books' pages and models
# again (tools/content_art/make_book_art.py): the pictures, the fonts, and
# Debian's Python with PIL and numpy. Builds and tests never need these: the
# content they write is committed. As root it installs what is missing;
# otherwise it prints the apt-get line to run.
set -euo pipefail
packages=(tuxpaint-stamps-default fonts-comic-neue fonts-dejavu-core python3-pil python3-numpy)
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

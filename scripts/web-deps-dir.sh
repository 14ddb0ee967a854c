#!/usr/bin/env bash
# Prints the folder that holds the libraries built for the web build: the
# machine's cache, shared by every clone, where it can be made (as root), else
# the clone's own build/web-deps; ARBOOK_WEB_DEPS chooses another.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${ARBOOK_WEB_DEPS:-}" ]; then
  echo "$ARBOOK_WEB_DEPS"
elif mkdir -p /var/cache/arbook/web-deps 2>/dev/null && [ -w /var/cache/arbook/web-deps ]; then
  echo /var/cache/arbook/web-deps
else
  echo "$PWD/build/web-deps"
fi

#!/usr/bin/env bash
# Re-renders every picture of the window into assets/ (background, sprite sheets, screen overlay,
# TV cards), at the design size and at double density ("name@2x.ext"), and the vectorscope logo
# sound. The results are committed; building the plug-in does not run this. Needs g++, libjpeg,
# libpng, FreeType headers, python3 and npm (for the fonts).
#
#   scripts/render-artwork.sh [output folder]      (default: assets/)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="${1:-$ROOT/assets}"
WORK="${LUNAVERE_ARTWORK_BUILD:-${TMPDIR:-/tmp}/lunavere-artwork}"
mkdir -p "$WORK" "$OUT"

FONT_CACHE=$("$ROOT/scripts/fetch-fonts.sh" --cache)
SCP_TTF="$FONT_CACHE/source-code-pro-2.42.0/package/TTF"

# The renderer and the painter it draws with (tools/canvas, the library lunavere_canvas in the
# CMake build), compiled here so that no configured build is needed.
g++ -std=c++20 -O2 -Wall -Wextra -I"$ROOT/tools/canvas" -I"$ROOT/tools/artwork" $(pkg-config --cflags freetype2) \
    "$ROOT"/tools/canvas/*.cpp "$ROOT"/tools/artwork/*.cpp -o "$WORK/render-artwork" \
    $(pkg-config --libs freetype2) -ljpeg -lpng -lpthread

"$WORK/render-artwork" "$OUT" "$SCP_TTF"
python3 "$ROOT/tools/logo-sound/make_logo_wav.py" "$OUT/vectorscope_logo.wav"

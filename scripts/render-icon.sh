#!/usr/bin/env bash
# Renders the desktop icon of the Standalone app (packaging/icons/lunavere-<size>.png) from the
# sunset logo painted into assets/background.jpg: the logo's disc cut out round, transparent
# around it. The PNGs are committed; run this again after the background changes. Needs
# ImageMagick's `convert`.
set -euo pipefail
cd "$(dirname "$0")/.."

# The logo's disc in the 1920 x 1080 background (see tools/artwork): a 74 x 74 square at 741,79.
for size in 48 64 128; do
  convert assets/background.jpg -crop 74x74+741+79 +repage \
    \( -size 74x74 xc:black -fill white -draw "circle 37,37 37,2.5" \) \
    -alpha off -compose CopyOpacity -composite \
    -filter Lanczos -resize "${size}x${size}" -strip "PNG32:packaging/icons/lunavere-$size.png"
done

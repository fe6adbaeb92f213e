#!/usr/bin/env bash
# Fetches the two font packages from the npm registry at pinned versions, checks the tarballs
# against the recorded sha256 sums and copies the files Lunavere embeds into assets/.
#
#   scripts/fetch-fonts.sh            refresh assets/ from the registry
#   scripts/fetch-fonts.sh --cache    only print the folder holding the unpacked packages
#                                     (the artwork renderer also uses the other weights)
#
# The unpacked packages are kept in $LUNAVERE_FONT_CACHE (default ~/.cache/lunavere-fonts).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE="${LUNAVERE_FONT_CACHE:-$HOME/.cache/lunavere-fonts}"

# name@version  sha256 of the npm tarball
PACKAGES=(
  "source-code-pro@2.42.0 51f898e0712c5f1b3f583b63c9ab7d51daaa9bae1d4c8dc63dc2a4b6a72d7ae4"
  "boxicons@2.1.4 f8e67523cad3e1e937d32fe408d83ab460b469d64cc90fb31a5b517a30b67eb2"
)

mkdir -p "$CACHE"
for entry in "${PACKAGES[@]}"; do
  read -r spec sum <<<"$entry"
  name=${spec%@*}; version=${spec#*@}
  tarball="$CACHE/$name-$version.tgz"
  if [ ! -f "$tarball" ] || ! echo "$sum  $tarball" | sha256sum -c --quiet - 2>/dev/null; then
    (cd "$CACHE" && npm pack --silent "$spec" >/dev/null)
  fi
  echo "$sum  $tarball" | sha256sum -c --quiet - || { echo "checksum mismatch for $spec" >&2; exit 1; }
  if [ ! -d "$CACHE/$name-$version" ]; then
    mkdir -p "$CACHE/$name-$version"
    tar xzf "$tarball" -C "$CACHE/$name-$version"
  fi
done

if [ "${1:-}" = "--cache" ]; then
  echo "$CACHE"
  exit 0
fi

SCP="$CACHE/source-code-pro-2.42.0/package"
BX="$CACHE/boxicons-2.1.4/package"
cp "$SCP/TTF/SourceCodePro-Regular.ttf" "$ROOT/assets/SourceCodeProRegular.ttf"
cp "$SCP/LICENSE.md" "$ROOT/assets/fonts/LICENSE-SourceCodePro.md"
cp "$BX/fonts/boxicons.ttf" "$ROOT/assets/boxicons.ttf"
cp "$BX/css/boxicons.css" "$ROOT/assets/fonts/boxicons.css"
cp "$BX/LICENSE" "$ROOT/assets/fonts/LICENSE-boxicons.txt"
(cd "$ROOT" && sha256sum -c assets/fonts/SHA256SUMS)

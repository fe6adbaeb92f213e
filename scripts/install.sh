#!/usr/bin/env bash
# Installs the built Lunavere from a build tree, or removes what an earlier run installed.
# `make install` / `make uninstall` call it.
#
#   scripts/install.sh install|uninstall
#
#   BUILD_DIR  the build tree (default: build)
#   PREFIX     empty (default): a user install
#                ~/.vst3/Lunavere.vst3, ~/.lv2/Lunavere.lv2, ~/.local/bin/Lunavere,
#                $XDG_DATA_HOME/lunavere (default ~/.local/share/lunavere) with the scene pictures,
#                $XDG_DATA_HOME/applications/lunavere.desktop, $XDG_DATA_HOME/icons/hicolor/...
#              a folder (e.g. /usr): a system install under it, the layout of the Debian package
#                <prefix>/lib/vst3, <prefix>/lib/lv2, <prefix>/bin, <prefix>/share/lunavere, ...
#   DESTDIR    staging root for a system install (as with any `make install`)
#
# Every file installed is listed in <data folder>/lunavere/install_manifest.txt; uninstall
# removes exactly those files (refusing any outside the install's own folders), then the folders
# of ours that are left empty (the bundles, the data folder), and nothing else.
set -euo pipefail

ACTION="${1:-}"
BUILD_DIR="${BUILD_DIR:-build}"
PREFIX="${PREFIX:-}"
DESTDIR="${DESTDIR:-}"

die() { printf 'install: %s\n' "$*" >&2; exit 1; }

absolute() { case "$1" in /*) return 0 ;; *) return 1 ;; esac; }

[ -n "${HOME:-}" ] && absolute "$HOME" || die "HOME must be an absolute path"

if [ -z "$PREFIX" ]; then
  MODE=user
  # The XDG rules: an empty or relative XDG_DATA_HOME is ignored.
  DATA="$HOME/.local/share"
  if [ -n "${XDG_DATA_HOME:-}" ] && absolute "$XDG_DATA_HOME"; then DATA="${XDG_DATA_HOME%/}"; fi
  [ -z "$DESTDIR" ] || die "DESTDIR is for a system install (PREFIX=...)"
  ROOTS=("$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin" "$HOME/.local/share/man" "$DATA")
  OWN=("$HOME/.vst3/Lunavere.vst3" "$HOME/.lv2/Lunavere.lv2" "$DATA/lunavere")
  MANIFEST="$DATA/lunavere/install_manifest.txt"
else
  MODE=system
  absolute "$PREFIX" || die "PREFIX must be an absolute path (e.g. /usr)"
  PREFIX="${PREFIX%/}"
  if [ -n "$DESTDIR" ]; then absolute "$DESTDIR" || die "DESTDIR must be an absolute path"; fi
  DESTDIR="${DESTDIR%/}"
  ROOTS=("$DESTDIR$PREFIX")
  OWN=("$DESTDIR$PREFIX/lib/vst3/Lunavere.vst3" "$DESTDIR$PREFIX/lib/lv2/Lunavere.lv2"
       "$DESTDIR$PREFIX/share/lunavere" "$DESTDIR$PREFIX/share/doc/lunavere")
  MANIFEST="$DESTDIR$PREFIX/share/lunavere/install_manifest.txt"
fi

# True when $1 lies inside one of the install's folders.
inside_roots() {
  local root
  for root in "${ROOTS[@]}"; do
    case "$1" in "$root"/*) return 0 ;; esac
  done
  return 1
}

do_uninstall() {
  if [ ! -f "$MANIFEST" ]; then
    printf 'install: nothing to remove: no %s\n' "$MANIFEST" >&2
    return 0
  fi
  local removed=0 refused=0 path folder
  # The manifest may end without a newline.
  while IFS= read -r path || [ -n "$path" ]; do
    [ -n "$path" ] || continue
    if ! inside_roots "$path"; then
      printf 'install: not removing %s: outside the install folders\n' "$path" >&2
      refused=$((refused + 1))
      continue
    fi
    if [ -f "$path" ] || [ -L "$path" ]; then
      rm -f -- "$path"
      removed=$((removed + 1))
    fi
  done < "$MANIFEST"
  rm -f -- "$MANIFEST"
  # Our own folders (bundles, data and documents folders) go when nothing else is left in them.
  for folder in "${OWN[@]}"; do
    if [ -d "$folder" ] && [ ! -L "$folder" ]; then find "$folder" -depth -type d -empty -delete; fi
  done
  printf 'removed %d files of Lunavere%s\n' "$removed" "$([ "$refused" -eq 0 ] || echo ", refused $refused")"
}

do_install() {
  [ -f "$BUILD_DIR/cmake_install.cmake" ] || die "no build in $BUILD_DIR (run make build)"
  # A new install replaces an earlier one completely (files of an older version would linger).
  do_uninstall >/dev/null 2>&1
  local component manifests=()
  rm -f -- "$BUILD_DIR"/install_manifest*.txt
  if [ "$MODE" = user ]; then
    # What the earlier `make install` left: whole bundles with the pictures inside, and the
    # pictures in ~/.local/bin/Resources (removed only if it holds nothing but the pictures).
    rm -rf -- "$HOME/.vst3/Lunavere.vst3" "$HOME/.lv2/Lunavere.lv2"
    local legacy="$HOME/.local/bin/Resources"
    if [ -d "$legacy" ] && [ -z "$(find "$legacy" -mindepth 1 -maxdepth 1 \
          ! -name frames_pool ! -name frames_jungle ! -name .scene-pictures -print -quit)" ]; then
      rm -rf -- "$legacy"
    fi
    cmake --install "$BUILD_DIR" --strip --component user-plugins --prefix "$HOME" >/dev/null
    cmake --install "$BUILD_DIR" --strip --component standalone --prefix "$HOME/.local" >/dev/null
    cmake --install "$BUILD_DIR" --component user-data --prefix "$DATA" >/dev/null
    for component in user-plugins standalone user-data; do
      manifests+=("$BUILD_DIR/install_manifest_$component.txt")
    done
  else
    DESTDIR="$DESTDIR" cmake --install "$BUILD_DIR" --strip --prefix "$PREFIX" >/dev/null
    manifests+=("$BUILD_DIR/install_manifest.txt")
  fi
  mkdir -p "$(dirname "$MANIFEST")"
  # CMake's manifests end without a newline, and leave DESTDIR out of the paths.
  { for component in "${manifests[@]}"; do cat "$component"; echo; done; } \
    | awk -v root="$DESTDIR" 'NF { print root $0 }' > "$MANIFEST.new"
  echo "$MANIFEST" >> "$MANIFEST.new"
  mv -f -- "$MANIFEST.new" "$MANIFEST"
  local size
  size=$(tr '\n' '\0' < "$MANIFEST" | du -ch --files0-from=- 2>/dev/null | tail -n 1 | cut -f 1) || size="?"
  if [ "$MODE" = user ]; then
    printf 'installed Lunavere (%s): ~/.vst3/Lunavere.vst3, ~/.lv2/Lunavere.lv2, ~/.local/bin/Lunavere,\n' "$size"
    printf '  scene pictures in %s/lunavere; `make uninstall` removes it\n' "$DATA"
  else
    printf 'installed Lunavere (%s) under %s%s; `make uninstall %sPREFIX=%s` removes it\n' \
      "$size" "$DESTDIR" "$PREFIX" "${DESTDIR:+DESTDIR=$DESTDIR }" "$PREFIX"
  fi
}

case "$ACTION" in
  install) do_install ;;
  uninstall) do_uninstall ;;
  *) die "usage: scripts/install.sh install|uninstall" ;;
esac

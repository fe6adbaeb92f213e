#!/usr/bin/env bash
# Installs what building and testing Lunavere needs on Debian 12, and fetches JUCE 8 and immer
# (which Debian 12 does not package) from Debian 13 into a cache outside the build tree.
# Idempotent: a second run only checks and returns within a second or two.
#
#   LUNAVERE_DEPS   cache folder (default: ~/.cache/lunavere-deps)
#
# Prints the JUCE and immer paths it provides as the last two lines.
set -euo pipefail

DEPS="${LUNAVERE_DEPS:-$HOME/.cache/lunavere-deps}"
JUCE_VERSION=8.0.6
JUCE_DEB_VERSION=8.0.6+ds-2
IMMER_VERSION=0.8.1

PACKAGES=(
  build-essential cmake pkg-config ccache dpkg-dev git
  clang libclang-rt-14-dev
  libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libxcomposite-dev libfreetype-dev libfontconfig1-dev libgl-dev libgl1-mesa-dri
  libjpeg-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libhwy-dev
  xvfb xauth x11-utils imagemagick
  ardour gdb
  lintian desktop-file-utils
  debian-archive-keyring
)

log() { printf 'setup: %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# --- Debian packages -------------------------------------------------------------------------
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- JUCE and immer from Debian 13 -----------------------------------------------------------
mirror_uri() {
  local uri=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    # The URIs: line of the first stanza that serves a plain Debian suite (not -security).
    uri=$(awk '
      /^[[:space:]]*$/ { if (u != "" && s ~ /(bookworm|trixie|stable)( |$)/) { print u; exit } u=""; s=""; next }
      /^URIs:/   { u=$2 }
      /^Suites:/ { $1=""; s=$0 }
      END        { if (u != "" && s ~ /(bookworm|trixie|stable)( |$)/) print u }
    ' /etc/apt/sources.list.d/*.sources | head -n 1)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|file):/) { print $i; exit } }' /etc/apt/sources.list | head -n 1)
  fi
  [ -n "$uri" ] || { log "cannot find the Debian mirror in the apt configuration"; exit 1; }
  printf '%s\n' "$uri"
}

JUCE_DIR="$DEPS/juce-$JUCE_VERSION"
IMMER_DIR="$DEPS/immer-$IMMER_VERSION/usr/include"

if [ ! -f "$JUCE_DIR/CMakeLists.txt" ] || [ ! -f "$IMMER_DIR/immer/map.hpp" ]; then
  MIRROR=$(mirror_uri)
  log "fetching JUCE $JUCE_VERSION and immer $IMMER_VERSION from Debian 13 via $MIRROR"
  mkdir -p "$DEPS/apt/lists/partial" "$DEPS/apt/archives/partial"
  printf '%s\n' \
    "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $MIRROR trixie main" \
    "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $MIRROR trixie main" \
    > "$DEPS/apt/sources.list"
  APT=(-o "Dir::Etc::sourcelist=$DEPS/apt/sources.list" -o "Dir::Etc::sourceparts=/nonexistent"
       -o "Dir::State::Lists=$DEPS/apt/lists" -o "Dir::Cache::archives=$DEPS/apt/archives"
       -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
  apt-get "${APT[@]}" update -qq
  tmp=$(mktemp -d "$DEPS/fetch.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  if [ ! -f "$JUCE_DIR/CMakeLists.txt" ]; then
    (cd "$tmp" && apt-get "${APT[@]}" source --download-only "juce=$JUCE_DEB_VERSION" >/dev/null 2>&1 \
        || apt-get "${APT[@]}" source --download-only juce >/dev/null)
    dsc=$(ls "$tmp"/juce_*.dsc | head -n 1)
    rm -rf "$JUCE_DIR"
    dpkg-source --no-check -x "$dsc" "$tmp/juce-src" >/dev/null
    mv "$tmp/juce-src" "$JUCE_DIR"
  fi
  if [ ! -f "$IMMER_DIR/immer/map.hpp" ]; then
    (cd "$tmp" && apt-get "${APT[@]}" download "libimmer-dev=$IMMER_VERSION*" >/dev/null 2>&1 \
        || apt-get "${APT[@]}" download libimmer-dev >/dev/null)
    rm -rf "$DEPS/immer-$IMMER_VERSION"
    dpkg -x "$tmp"/libimmer-dev_*.deb "$DEPS/immer-$IMMER_VERSION"
  fi
fi

# --- Our patches to the fetched JUCE tree ----------------------------------------------------
# Small fixes to the framework's plug-in wrappers that cannot be made from our side; each patch
# file says what it mends. Applied once; a tree that already has a patch is left alone.
#   juce-lv2-activate-resets.patch: JUCE 8.0.6's LV2 activate() is empty, so the processor never
#   learns that a host re-activated it (Ardour does between exports) and the new run starts with
#   the previous run's echoes and reverb. It now calls the processor's reset().
for patch_file in "$(dirname "$0")"/patches/juce-*.patch; do
  [ -f "$patch_file" ] || continue
  if patch -d "$JUCE_DIR" -p1 -R -f -s --dry-run < "$patch_file" >/dev/null 2>&1; then
    continue
  fi
  log "patching JUCE: $(basename "$patch_file")"
  patch -d "$JUCE_DIR" -p1 -N -s --no-backup-if-mismatch < "$patch_file" >/dev/null \
    || { log "cannot apply $(basename "$patch_file") to $JUCE_DIR"; exit 1; }
done

echo "$JUCE_DIR"
echo "$IMMER_DIR"

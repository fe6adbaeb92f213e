#!/usr/bin/env bash
# Checks the Debian package that `make package` built and the user install (`make package-test`):
#   1. lintian finds no errors;
#   2. every dependency the package declares is installed on this machine, and the binaries'
#      libraries resolve;
#   3. dpkg installs it into a scratch root (its own database, so the machine's folders and
#      package list are untouched); the files are where the system layout puts them, the bundles
#      carry no pictures, the scene pictures are complete in usr/share/lunavere;
#   4. each installed binary finds those pictures (lunavere-resources: the plug-in's own search,
#      with an empty home and no system data folders, so only the installed prefix can match);
#   5. lunavere-hostcheck loads the installed VST3 and LV2 (scan, identity, editor with its TV);
#   6. dpkg removes it, and nothing of it is left;
#   7. a user install into a scratch home holding other plug-ins: layout, size under 340 MiB,
#      pictures found from ~/.vst3; then uninstall leaves exactly the other files;
#   8. `make install PREFIX=/usr` into a scratch DESTDIR, and its uninstall.
#
#   BUILD_DIR  the build tree with the package in package/ (default: build)
#   LUNAVERE_PACKAGE_TEST_KEEP=1 keeps the scratch folder
set -euo pipefail

BUILD_DIR="$(cd "${BUILD_DIR:-build}" && pwd)"
REPO="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
debs=("$BUILD_DIR"/package/lunavere_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "package-test: expected one package in $BUILD_DIR/package (run make package)" >&2; exit 2; }
DEB="${debs[0]}"
HOSTCHECK="$BUILD_DIR/bin/lunavere-hostcheck"
PROBE="$BUILD_DIR/bin/lunavere-resources"
for tool in "$HOSTCHECK" "$PROBE"; do
  [ -x "$tool" ] || { echo "package-test: $tool is missing (run make build)" >&2; exit 2; }
done

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/lunavere-package-test.XXXXXX")
cleanup() { [ "${LUNAVERE_PACKAGE_TEST_KEEP:-}" = 1 ] || rm -rf "$SCRATCH"; }
trap cleanup EXIT

failures=0
started=$SECONDS
step_started=$SECONDS
step() { printf '\n== %s\n' "$*"; step_started=$SECONDS; }
pass() { printf 'PASS %s\n' "$*"; }
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }
took() { printf '   (%d s)\n' $((SECONDS - step_started)); }
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

PICTURES_PER_SCENE=$(find "$BUILD_DIR/scene-pictures/frames_pool" -name '*.jpg' | wc -l)
[ "$PICTURES_PER_SCENE" -gt 0 ] || { echo "package-test: no scene pictures in $BUILD_DIR/scene-pictures" >&2; exit 2; }

# The folders the probe reports for MODULE under the environment given before it, checked
# against EXPECTED: the pictures folder and a full count in both scenes.
probe_finds() {
  local module="$1" expected="$2" output
  shift 2
  output=$(env "$@" "$PROBE" "$module") || { printf '%s\n' "$output"; return 1; }
  printf '%s\n' "$output" | grep -qxF "pictures $expected" \
    && printf '%s\n' "$output" | grep -qxF "frames_pool $PICTURES_PER_SCENE" \
    && printf '%s\n' "$output" | grep -qxF "frames_jungle $PICTURES_PER_SCENE" \
    || { printf '%s\n' "$output"; return 1; }
}

#---------------------------------------------------------------------------------------------
step "package $(basename "$DEB") ($(du -h "$DEB" | cut -f 1))"
dpkg-deb --field "$DEB"

step "lintian"
if lintian --fail-on error --tag-display-limit 0 "$DEB" 2>&1 | grep -v 'running with root privileges'; [ "${PIPESTATUS[0]}" -eq 0 ]; then pass "lintian: no errors"; else fail "lintian reports errors"; fi
took

#---------------------------------------------------------------------------------------------
step "dependencies"
depends=$(dpkg-deb --field "$DEB" Depends)
check "dependencies include the C library, ALSA, OpenGL and X11 (opened at run time)" \
  bash -c '[[ "$1" == *libc6* && "$1" == *libasound2* && "$1" == *libgl1* && "$1" == *libx11-6* ]]' _ "$depends"
unmet=()
IFS=',' read -ra clauses <<< "$depends"
for clause in "${clauses[@]}"; do
  met=false
  IFS='|' read -ra alternatives <<< "$clause"
  for alternative in "${alternatives[@]}"; do
    read -r name relation version <<< "$(sed -E 's/[()]/ /g' <<< "$alternative")"
    installed=$(dpkg-query -W -f='${Status} ${Version}\n' "$name" 2>/dev/null | awk '/install ok installed/ { print $4; exit }')
    [ -n "$installed" ] || continue
    if [ -z "${relation:-}" ] || dpkg --compare-versions "$installed" "$relation" "$version"; then met=true; break; fi
  done
  $met || unmet+=("$(echo "$clause" | xargs)")
done
check "every declared dependency is installed here${unmet:+ (unmet: ${unmet[*]})}" test ${#unmet[@]} -eq 0

#---------------------------------------------------------------------------------------------
step "dpkg install into a scratch root"
ROOT="$SCRATCH/root"
ADMIN="$ROOT/var/lib/dpkg"
mkdir -p "$ADMIN/info" "$ADMIN/updates" "$ADMIN/triggers"
touch "$ADMIN/status" "$ADMIN/available"
# The scratch database knows no other package: dependencies were checked above.
DPKG=(dpkg --instdir="$ROOT" --admindir="$ADMIN" --log="$SCRATCH/dpkg.log" --force-depends --force-not-root
      --force-script-chrootless)
# (--force-depends makes dpkg list every dependency as missing: its output goes to a log.)
check "dpkg -i" bash -c '"$@" > "$0" 2>&1 || { cat "$0"; exit 1; }' "$SCRATCH/dpkg-install.log" "${DPKG[@]}" -i "$DEB"
took

VST3_BINARY=$(echo "$ROOT"/usr/lib/vst3/Lunavere.vst3/Contents/*-linux/Lunavere.so)
LV2_BINARY="$ROOT/usr/lib/lv2/Lunavere.lv2/libLunavere.so"
APP="$ROOT/usr/bin/Lunavere"
for f in "$VST3_BINARY" "$ROOT/usr/lib/vst3/Lunavere.vst3/Contents/Resources/moduleinfo.json" \
         "$LV2_BINARY" "$ROOT/usr/lib/lv2/Lunavere.lv2/manifest.ttl" "$APP" \
         "$ROOT/usr/share/applications/lunavere.desktop" "$ROOT/usr/share/icons/hicolor/48x48/apps/lunavere.png" \
         "$ROOT/usr/share/man/man1/Lunavere.1.gz" "$ROOT/usr/share/doc/lunavere/copyright"; do
  check "installed ${f#"$ROOT"}" test -f "$f"
done
check "the bundles carry no scene pictures" \
  test -z "$(find "$ROOT/usr/lib" \( -name 'frames_*' -o -name '*.jpg' \) -print -quit)"
check "no Resources folder beside the program" test ! -e "$ROOT/usr/bin/Resources"
for scene in frames_pool frames_jungle; do
  count=$(find "$ROOT/usr/share/lunavere/$scene" -name '*.jpg' 2>/dev/null | wc -l)
  check "usr/share/lunavere/$scene holds $PICTURES_PER_SCENE pictures ($count)" test "$count" -eq "$PICTURES_PER_SCENE"
done
check "desktop entry valid" desktop-file-validate "$ROOT/usr/share/applications/lunavere.desktop"
check "the program's libraries all resolve" bash -c '! ldd "$1" | grep -q "not found"' _ "$APP"
echo "installed size: $(du -sh "$ROOT/usr" | cut -f 1)"

#---------------------------------------------------------------------------------------------
step "each installed format finds the installed pictures"
NOHOME="$SCRATCH/empty-home"
mkdir -p "$NOHOME"
ISOLATED=(HOME="$NOHOME" XDG_DATA_HOME= XDG_DATA_DIRS="$SCRATCH/no-data")
for module in "$VST3_BINARY" "$LV2_BINARY" "$APP"; do
  check "${module#"$ROOT"} -> usr/share/lunavere" probe_finds "$module" "$ROOT/usr/share/lunavere" "${ISOLATED[@]}"
done

step "host check of the installed plug-ins"
# -noreset: an Xvfb that resets when its last client leaves drops clients that connect meanwhile.
XVFB=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
for format in VST3 LV2; do
  bundle="$ROOT/usr/lib/vst3/Lunavere.vst3"
  [ "$format" = LV2 ] && bundle="$ROOT/usr/lib/lv2/Lunavere.lv2"
  log="$SCRATCH/hostcheck-$format.log"
  if env "${ISOLATED[@]}" LV2_PATH="$ROOT/usr/lib/lv2" "${XVFB[@]}" "$HOSTCHECK" "$format" "$bundle" identity editor \
       > "$log" 2>&1 && ! grep -q '\] FAIL ' "$log"; then
    pass "lunavere-hostcheck $format ${bundle#"$ROOT"}: $(tail -n 1 "$log")"
  else
    cat "$log"
    fail "lunavere-hostcheck $format ${bundle#"$ROOT"}"
  fi
done
took

#---------------------------------------------------------------------------------------------
step "dpkg remove and purge"
check "dpkg --purge" bash -c '"$@" > "$0" 2>&1 || { cat "$0"; exit 1; }' "$SCRATCH/dpkg-remove.log" "${DPKG[@]}" --purge lunavere
left=$(find "$ROOT" -mindepth 1 -path "$ROOT/var" -prune -o \( -type f -o -type l -o -iname '*lunavere*' \) -print)
check "nothing of the package is left${left:+: $left}" test -z "$left"
took

#---------------------------------------------------------------------------------------------
step "user install and uninstall (scratch home)"
USER_HOME="$SCRATCH/home"
USER_DATA="$USER_HOME/data"   # a non-default XDG_DATA_HOME
mkdir -p "$USER_HOME/.vst3/Other.vst3/Contents" "$USER_HOME/.lv2/other.lv2" "$USER_HOME/.local/bin" \
         "$USER_DATA/applications" "$USER_DATA/icons/hicolor/48x48/apps"
echo other > "$USER_HOME/.vst3/Other.vst3/Contents/moduleinfo.json"
echo other > "$USER_HOME/.lv2/other.lv2/manifest.ttl"
echo other > "$USER_HOME/.local/bin/other-tool"
echo other > "$USER_DATA/applications/other.desktop"
echo other > "$USER_DATA/icons/hicolor/48x48/apps/other.png"
before=$(cd "$USER_HOME" && find . -type f | sort)

USER_ENV=(HOME="$USER_HOME" XDG_DATA_HOME="$USER_DATA" XDG_DATA_DIRS="$SCRATCH/no-data" BUILD_DIR="$BUILD_DIR")
check "install" env "${USER_ENV[@]}" PREFIX= "$REPO/scripts/install.sh" install
for f in .vst3/Lunavere.vst3/Contents/Resources/moduleinfo.json .lv2/Lunavere.lv2/libLunavere.so .local/bin/Lunavere \
         data/applications/lunavere.desktop data/icons/hicolor/128x128/apps/lunavere.png; do
  check "installed ~/$f" test -f "$USER_HOME/$f"
done
check "no Resources folder in ~/.local/bin" test ! -e "$USER_HOME/.local/bin/Resources"
USER_VST3=$(echo "$USER_HOME"/.vst3/Lunavere.vst3/Contents/*-linux/Lunavere.so)
for module in "$USER_VST3" "$USER_HOME/.lv2/Lunavere.lv2/libLunavere.so" "$USER_HOME/.local/bin/Lunavere"; do
  check "~/${module#"$USER_HOME"/} -> \$XDG_DATA_HOME/lunavere" \
    probe_finds "$module" "$USER_DATA/lunavere" HOME="$USER_HOME" XDG_DATA_HOME="$USER_DATA" XDG_DATA_DIRS="$SCRATCH/no-data"
done
# Measured as `du -sh` does (M = MiB), the unit the install's size has always been quoted in.
installed_kib=$(du -sk "$USER_HOME/.vst3/Lunavere.vst3" "$USER_HOME/.lv2/Lunavere.lv2" "$USER_HOME/.local/bin/Lunavere" \
                  "$USER_DATA/lunavere" "$USER_DATA/applications/lunavere.desktop" "$USER_DATA/icons" \
                  "$USER_HOME/.local/share/man" | awk '{ s += $1 } END { print s }')
echo "user install size: $((installed_kib / 1024)) MiB ($((installed_kib * 1024 / 1000000)) MB)"
# The scene pictures are one shared copy (most of the size); each of the three binaries embeds the
# window's pictures at both densities (about 24 MB each). A second copy of the scene pictures
# would pass this by far.
check "user install under 340 MiB" test "$installed_kib" -lt $((340 * 1024))

check "uninstall" env "${USER_ENV[@]}" PREFIX= "$REPO/scripts/install.sh" uninstall
after=$(cd "$USER_HOME" && find . -type f | sort)
check "uninstall leaves exactly the other files" test "$before" = "$after"
left=$(find "$USER_HOME" -name 'Lunavere*' -o -name 'lunavere*')
check "no folder of ours left${left:+: $left}" test -z "$left"
took

#---------------------------------------------------------------------------------------------
step "system install and uninstall (PREFIX=/usr, into a scratch DESTDIR)"
STAGE="$SCRATCH/stage"
mkdir -p "$STAGE/usr/share/applications"
echo other > "$STAGE/usr/share/applications/other.desktop"
SYSTEM_ENV=(DESTDIR="$STAGE" PREFIX=/usr BUILD_DIR="$BUILD_DIR")
check "install" env "${SYSTEM_ENV[@]}" "$REPO/scripts/install.sh" install
check "the layout of the package" test -f "$STAGE/usr/lib/lv2/Lunavere.lv2/manifest.ttl" -a -f "$STAGE/usr/bin/Lunavere" \
  -a -d "$STAGE/usr/share/lunavere/frames_jungle" -a -f "$STAGE/usr/share/doc/lunavere/copyright"
check "uninstall" env "${SYSTEM_ENV[@]}" "$REPO/scripts/install.sh" uninstall
left=$(find "$STAGE" \( -type f -o -iname '*lunavere*' \) ! -path "$STAGE/usr/share/applications/other.desktop")
check "nothing of ours left${left:+: $left}" test -z "$left"
took

printf '\npackage-test: %s, %d failure(s) in %d s\n' "$([ $failures -eq 0 ] && echo OK || echo FAILED)" \
  "$failures" $((SECONDS - started))
[ $failures -eq 0 ]

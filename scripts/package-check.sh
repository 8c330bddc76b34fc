#!/usr/bin/env bash
# CI's check of the Debian package, as root: builds it (scripts/package.sh), runs lintian on the
# package and its debug symbols (failing on warnings), checks the program's hardening and its
# separate debug symbols, installs it with apt-get, validates the installed desktop entry,
# AppStream metadata, system-wide settings (a conffile) and German catalogue, runs the installed
# program, and removes the package again. A copy installed under another prefix must find its
# resources from its own location too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh lintian desktop-file-utils appstream devscripts binutils gettext-base

dir=build-package
./scripts/package.sh --dir "$dir"
debs=("$dir"/vorlin_*_amd64.deb)
deb="${debs[0]}"
ddebs=("$dir"/vorlin-dbgsym_*_amd64.ddeb)
ddeb="${ddebs[0]}"
version="$(dpkg-deb -f "$deb" Version)"

work="$(mktemp -d)"
cleanup() {
  if dpkg-query -W -f='${Status}' vorlin 2>/dev/null | grep -q "install ok installed"; then
    apt-get purge -y -qq vorlin >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export VORLIN_DATA_DIR="$work/data"
unset VORLIN_RESOURCES
fail() {
  echo "package-check: $*" >&2
  exit 1
}

# One headless round, which must load every picture without a complaint on standard error.
play_round() {
  "$1" --headless --autoplay --rounds 1 --seed x >"$work/out" 2>"$work/err" || {
    cat "$work/out" "$work/err" >&2
    fail "$1 failed its round"
  }
  if [ -s "$work/err" ]; then
    cat "$work/err" >&2
    fail "$1 complained during its round"
  fi
  tail -n 1 "$work/out"
}

# A JSON file holding an object with the given members, read by CMake's own JSON parser.
check_json_members() {
  local file="$1"
  shift
  cat >"$work/members.cmake" <<'CMAKE'
file(READ "${FILE}" text)
foreach(key IN LISTS KEYS)
  string(JSON value ERROR_VARIABLE error GET "${text}" "${key}")
  if(error)
    message(FATAL_ERROR "${FILE}: ${error}")
  endif()
endforeach()
CMAKE
  cmake -DFILE="$file" -DKEYS="$(
    IFS=';'
    echo "$*"
  )" -P "$work/members.cmake" || fail "$file does not hold the members $*"
}

echo "== lintian $deb $ddeb"
lintian --fail-on warning --info "$deb" "$ddeb"

echo "== hardening"
dpkg-deb -x "$deb" "$work/tree"
program="$work/tree/usr/games/vorlin"
# Debian 12's C start-up files and its static ImGui library carry no control-flow marking, so
# the linker cannot mark any program of this release (/usr/bin/ls reports "no" too): the
# control-flow protection of the game's own code is checked in its objects below instead.
hardening-check --nocfprotection "$program"
for library in "$dir"/engine/libvorlin_engine.a "$dir"/game/libvorlin_game.a \
  "$dir"/app/CMakeFiles/vorlin.dir/main.cpp.o; do
  objects="$(readelf -n "$library" | grep -c "^File: " || true)"
  [ "$objects" -gt 0 ] || objects=1
  marked="$(readelf -n "$library" | grep -c "x86 feature: IBT, SHSTK" || true)"
  [ "$marked" -eq "$objects" ] ||
    fail "$library: $marked of $objects objects are built with control-flow protection"
done
echo " Control flow protection of the game's own objects: yes"
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fstack-clash-protection \
  -fcf-protection -Werror=format-security; do
  unflagged="$(grep -F '"command":' "$dir/compile_commands.json" | grep -vcF -- " $flag " || true)"
  [ "$unflagged" -eq 0 ] || fail "$unflagged of the game's sources are compiled without $flag"
done
echo " Debian's compiler flags on every source of the game: yes"

echo "== debug symbols"
build_id="$(readelf -n "$program" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')"
[ -n "$build_id" ] || fail "the program has no build id"
sections="$(readelf -S "$program")"
grep -q "\.debug_info" <<<"$sections" && fail "the packaged program keeps its debug symbols"
grep -q "\.gnu_debuglink" <<<"$sections" || fail "the program does not name its debug file"
debug_file="usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
grep -qF "./$debug_file" <<<"$(dpkg-deb -c "$ddeb")" || fail "$ddeb lacks $debug_file"
echo " $debug_file in $(basename "$ddeb")"

echo "== what the package says"
grep -qw fonts-noto-cjk <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "fonts-noto-cjk is not recommended"
grep -q "^License: Expat" "$work/tree/usr/share/doc/vorlin/copyright" || fail "copyright: not MIT"
grep -q "<project_license>MIT</project_license>" "$work"/tree/usr/share/metainfo/*.metainfo.xml ||
  fail "the AppStream metadata does not say MIT"
if grep -rIlE "https?://[^ \"<]*example" "$work/tree"; then
  fail "the files above name a placeholder web address"
fi

echo "== apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
shown="$(/usr/games/vorlin --version)"
[ "$shown" = "Vorlin $version" ] || fail "the installed program says \"$shown\", the package is $version"
echo "$shown"
play_round /usr/games/vorlin
desktop-file-validate /usr/share/applications/vorlin.desktop
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml
man -w vorlin >/dev/null
grep -q "^ /etc/vorlin/nakama_settings.json " <<<"$(dpkg-query -W -f='${Conffiles}\n' vorlin)" ||
  fail "/etc/vorlin/nakama_settings.json is not a conffile"
check_json_members /etc/vorlin/nakama_settings.json _comment host port scheme server_key
message="Your settings file is damaged and cannot be moved aside; the default settings are used and none are saved."
german="$(LC_ALL=C.UTF-8 LANGUAGE=de gettext -d vorlin -s "$message")"
[ "$german" != "$message" ] || fail "the installed German catalogue is not found"
echo "German: $german"

echo "== apt-get remove vorlin"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vorlin >/dev/null
for left in /usr/games/vorlin /usr/share/games/vorlin /etc/vorlin /usr/share/locale/de/LC_MESSAGES/vorlin.mo; do
  [ ! -e "$left" ] || fail "removing the package left $left behind"
done

echo "== an install moved elsewhere"
cmake --install "$dir" --prefix "$work/moved" >/dev/null
[ -f "$work/moved/etc/vorlin/nakama_settings.json" ] || fail "the moved install has no etc/vorlin"
play_round "$work/moved/games/vorlin"
echo "package-check: all good"

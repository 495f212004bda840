#!/usr/bin/env bash
# Builds the Debian package from the build and checks what it gives a user's system: its
# files and control fields, the desktop metadata, the programs' command lines, and the
# launcher's first run.
set -euo pipefail
build=$1
source=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if ! (cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack could not build the package"
fi
deb="$scratch/out/engbldr_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$scratch/out")"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = engbldr ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
grep -q "search engine" <<<"$(field Description)" || fail "the description does not say what it is for"
depends=$(field Depends)
depended_on=$(sed 's/ ([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
# Every library the programs load must come from a package the package depends on.
for program in "$root"/usr/bin/*; do
  [[ $(file -b "$program") == ELF* ]] || continue
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owners=$(dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | tr -s ', ' '\n\n' | sort -u)
    [ -n "$owners" ] || fail "no installed package has $library"
    grep -qxFf <(echo "$owners") <<<"$depended_on" ||
      fail "Depends ($depends) names none of $(echo $owners), for $library"
  done
done
# libcurl is opened at the first request, not linked: the scan above cannot see it.
grep -qx libcurl4 <<<"$depended_on" || fail "Depends ($depends) lacks libcurl4"

# Exactly these files: the programs, the desktop files, the documents and the sample
# workspace; nothing of the tests, the benchmarks or the build.
{
  printf '%s\n' ./usr/bin/engbldr ./usr/bin/engbldr-demo-engine ./usr/bin/engbldr-desktop \
    ./usr/bin/engbldr-cli ./usr/share/man/man1/engbldr-cli.1.gz \
    ./usr/share/bash-completion/completions/engbldr-cli \
    ./usr/share/applications/example.tarnil.engbldr.desktop \
    ./usr/share/doc/engbldr/changelog.gz ./usr/share/doc/engbldr/copyright \
    ./usr/share/icons/hicolor/scalable/apps/engbldr.svg \
    ./usr/share/metainfo/example.tarnil.engbldr.metainfo.xml \
    ./usr/share/man/man1/engbldr.1.gz ./usr/share/man/man1/engbldr-demo-engine.1.gz \
    ./usr/share/man/man1/engbldr-desktop.1.gz
  (cd "$source/examples" && find workspace -type f | sed 's|^|./usr/share/engbldr/examples/|')
} | LC_ALL=C sort >"$scratch/expected"
(cd "$root" && find . ! -type d | LC_ALL=C sort) >"$scratch/packaged"
diff -u "$scratch/expected" "$scratch/packaged" || fail "the package holds other files"
diff -r "$source/examples/workspace" "$root/usr/share/engbldr/examples/workspace" ||
  fail "the sample workspace differs from examples/workspace"

for program in engbldr engbldr-demo-engine engbldr-cli; do
  path="$root/usr/bin/$program"
  [[ $(file -b "$path") == *", stripped"* ]] || fail "$program is not stripped"
  if grep -Eq "RPATH|RUNPATH" <<<"$(readelf -d "$path")"; then fail "$program carries an RPATH"; fi
done
[ -x "$root/usr/bin/engbldr-desktop" ] || fail "the launcher cannot be run"

# Desktop entry and AppStream metadata.
entry="$root/usr/share/applications/example.tarnil.engbldr.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx "Exec=/usr/bin/engbldr-desktop" "$entry" || fail "the entry does not start the launcher"
grep -qx "Icon=engbldr" "$entry" || fail "the entry does not name the icon"
metainfo="$root/usr/share/metainfo/example.tarnil.engbldr.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "the AppStream metadata is not valid"
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
  fail "the metadata does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
homepage=$(field Homepage)
images=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
[ -n "$images" ] || fail "the metadata shows no screenshot"
for image in $images; do
  [[ $image == "$homepage"* ]] || fail "screenshot $image is not on the home page $homepage"
  [ -f "$source/docs/screenshots/$(basename "$image")" ] || fail "no docs/screenshots for $image"
done
[[ $(zcat "$root/usr/share/doc/engbldr/changelog.gz") == "engbldr ($version) "* ]] ||
  fail "the changelog's latest entry is not $version"

# A manual page for each program, which man shows without a warning.
for page in engbldr engbldr-demo-engine; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.SH NAME" || fail "no manual page for $page"
  if command -v man >/dev/null; then
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" |
      LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page of $page has faults: $warnings"
  fi
done
[ "$(zcat "$root/usr/share/man/man1/engbldr-desktop.1.gz")" = ".so man1/engbldr.1" ] ||
  fail "engbldr-desktop's manual page does not lead to engbldr's"

# Command lines, without a display: CODE STREAM PATTERN PROGRAM ARGUMENTS...
expect() {
  local code=$1 stream=$2 pattern=$3 program=$4
  shift 4
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" "$@" \
    >"$scratch/out.txt" 2>"$scratch/err.txt" || status=$?
  local said="$scratch/$stream.txt"
  [ "$status" = "$code" ] || fail "$program $*: exit code $status, not $code"
  grep -Eq -- "$pattern" "$said" || fail "$program $*: '$pattern' not in: $(cat "$said")"
  if [ "$code" = 2 ] && [ -s "$scratch/out.txt" ]; then fail "$program $*: refused on stdout"; fi
}
expect 0 out "^engbldr $version\$" engbldr --version
expect 0 out "--version" engbldr --help
expect 0 out "^Usage: engbldr" engbldr -h
expect 0 out "^engbldr $version\$" engbldr -platform offscreen --version
expect 2 err "unknown argument '--bogus'" engbldr --bogus
expect 2 err "unknown argument 'notes.txt'" engbldr notes.txt
expect 2 err "unknown argument '--bogus'" engbldr --help --bogus
expect 2 err "unknown argument '--bogus'" engbldr -platform offscreen --bogus
expect 1 err "no display" engbldr
expect 1 err "no display" engbldr -style Fusion
expect 0 out "^engbldr-cli $version\$" engbldr-cli --version
expect 0 out "^  3  the workspace cannot be read\$" engbldr-cli --help
expect 0 out "junit" engbldr-cli check --help
expect 2 err "unknown command 'bogus'" engbldr-cli bogus
expect 3 err "does not exist" engbldr-cli list --workspace "$scratch/none"
expect 0 out "^Demo Directory " engbldr-cli list --workspace "$root/usr/share/engbldr/examples/workspace"
# The command-line program needs no window system at all.
if readelf -d "$root/usr/bin/engbldr-cli" | grep -Eq "libQt6(Gui|Widgets)"; then
  fail "engbldr-cli links a window library"
fi
# Its manual page reads without a warning; its completion is valid bash that completes.
zcat "$root/usr/share/man/man1/engbldr-cli.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>"$scratch/man.err"
[ ! -s "$scratch/man.err" ] || fail "the manual page has faults: $(cat "$scratch/man.err")"
completed=$(bash -c 'source "$1"; COMP_WORDS=(engbldr-cli ch); COMP_CWORD=1; _engbldr_cli; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/engbldr-cli")
[ "$completed" = check ] || fail "the completion offers '$completed' for 'ch'"
expect 0 out "--port PORT" engbldr-demo-engine --help
expect 2 err "not a port number: 'http'" engbldr-demo-engine --port http
expect 2 err "not a port number: '70000'" engbldr-demo-engine --port 70000
expect 2 err "needs a port number" engbldr-demo-engine --port
expect 2 err "unknown argument '8642'" engbldr-demo-engine 8642

# The launcher's first run makes the workspace from the sample; later runs and folders
# that are already there are left as they are. The program is faked to say where it started.
printf '#!/bin/sh\npwd > "%s/started-in"\n' "$scratch" >"$root/usr/bin/engbldr"
launch() {
  env "$@" "$root/usr/bin/engbldr-desktop" 2>"$scratch/launcher.err" || fail "the launcher failed"
  [ ! -s "$scratch/launcher.err" ] || fail "the launcher complained: $(cat "$scratch/launcher.err")"
}
started_in() { [ "$(cat "$scratch/started-in")" = "$1" ] || fail "started in $(cat "$scratch/started-in"), not $1"; }

home="$scratch/home"
mkdir "$home"
folder="$home/TarnilEngineBuilder"
launch HOME="$home"
started_in "$folder"
diff -r "$root/usr/share/engbldr/examples/workspace" "$folder" || fail "the first run did not copy the sample"
[ "$(ls -A "$home")" = TarnilEngineBuilder ] || fail "left behind in the home folder: $(ls -A "$home")"
touch "$folder/data/custeng.tnx" || fail "the copied sample cannot be written"

echo "my engines" >"$folder/data/custeng.tnx"
rm "$folder/sites/tnxurls.tnx"
launch HOME="$home"
[ "$(cat "$folder/data/custeng.tnx")" = "my engines" ] || fail "a later run overwrote a user's file"
[ ! -e "$folder/sites/tnxurls.tnx" ] || fail "a later run brought a removed file back"

own="$scratch/own"
mkdir "$own"
echo mine >"$own/notes"
launch HOME="$home" ENGBLDR_HOME="$own"
started_in "$own"
[ "$(ls -A "$own")" = notes ] || fail "a folder that was there got the sample: $(ls -A "$own")"

launch HOME="$home" ENGBLDR_HOME="$scratch/new/place"
started_in "$scratch/new/place"
[ -f "$scratch/new/place/data/custeng.tnx" ] || fail "ENGBLDR_HOME was not seeded"
echo "package ok"

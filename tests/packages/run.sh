#!/usr/bin/env bash
# The packages as users get them: the Linux edition's .deb (its control data,
# its files, lintian, the desktop entry, the installed program started from a
# throwaway root, its command line) and the Windows release archive (built
# twice from scratch: the same bytes, and its checksum).
#
# Usage: tests/packages/run.sh
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
cd "$QUELLIN_ROOT"
WORK=$(mktemp -d /tmp/quellin-packages.XXXXXX)
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() { quellin_stop_xvfb; quellin_stop_gnome_shell; rm -rf "$WORK" "${QUELLIN_GNOME:-/nonexistent}"; }
trap cleanup EXIT

echo "== the .deb"
deb=$(scripts/package.sh deb)
check "deb built" "build/linux/quellin_1.1_amd64.deb" "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
check "package name" "quellin" "$(field Package)"
check "version" "1.1" "$(field Version)"
check "architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
depends=$(field Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libx11-6 libxrandr2; do
    check "Depends names $lib (computed from the libraries)" "1" "$(echo "$depends" | tr ',' '\n' | grep -c "^ *$lib\b")"
done
check "Depends names libqt6dbus6 (the desktop notification)" "1" "$(echo "$depends" | tr ',' '\n' | grep -c '^ *libqt6dbus6\b')"
check "Recommends a font with the box texts' characters" "fonts-noto-cjk | fonts-wqy-microhei" "$(field Recommends)"
check "Depends on nothing of GNOME's: the extension is inert without GNOME Shell" "0" \
    "$(echo "$depends" | tr ',' '\n' | grep -ciE 'gnome|mutter|gjs')"
check "description: the summary line" "let the mouse pointer pass through the screen edges" "$(field Description | head -1)"
check "description: one paragraph below it" "0 1" \
    "$(field Description | tail -n +2 | grep -c '^ *\.$') $(($(field Description | tail -n +2 | wc -l) >= 3))"
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
ext=./usr/share/gnome-shell/extensions/quellin@quellin.github.io
expected=$(printf '%s\n' ./usr/bin/quellin ./usr/share/applications/quellin.desktop "$ext/metadata.json" "$ext/extension.js" \
    "$ext/io.github.quellin.Shell.xml" \
    ./usr/share/doc/quellin/LICENSE ./usr/share/doc/quellin/changelog.gz ./usr/share/doc/quellin/copyright \
    ./usr/share/man/man1/quellin.1.gz \
    ./usr/share/metainfo/io.github.quellin.quellin.metainfo.xml \
    $(for s in 16 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${s}x${s}/apps/quellin.png"; done) | sort)
check "the files it installs" "$expected" "$files"
check "all files owned by root" "0" "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"' | wc -l)"

lintian --pedantic -I "$deb" >"$WORK/lintian.txt" 2>&1
lintian_status=$?
lintian_errors=$(grep -c '^E:' "$WORK/lintian.txt")
# 0 when it ran through and found no error; 1 when it failed to run, 2 for errors.
check "lintian: exit status 0" "0" "$lintian_status"
check "lintian: no errors" "0" "$lintian_errors"
echo "lintian says:"
grep -E '^[EWIP]:' "$WORK/lintian.txt" | sed 's/^/    /'

root=$WORK/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/quellin.desktop"
check "desktop-file-validate" "0" "$?"
check "desktop entry" "Quellin|quellin|quellin|Utility;|" \
    "$(for k in Name Exec Icon Categories Terminal; do sed -n "s/^$k=//p" "$root/usr/share/applications/quellin.desktop"; done | tr '\n' '|')"
# What software centres read.
metainfo=$root/usr/share/metainfo/io.github.quellin.quellin.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$WORK/appstream.txt" 2>&1
check "appstreamcli validate --no-net --pedantic" "0" "$?"
sed 's/^/    /' "$WORK/appstream.txt"
check "AppStream: id as the file name, the installed desktop entry, name, licence, summary" \
    "io.github.quellin.quellin|quellin.desktop|Quellin|MIT|Let the mouse pointer pass through the edges of the screen" \
    "$(/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
c = ET.parse(sys.argv[1]).getroot()
print("|".join(c.findtext(k) for k in ("id", "launchable", "name", "project_license", "summary")))' "$metainfo")"
check "AppStream: the launchable is installed" "1" \
    "$([ -f "$root/usr/share/applications/$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")" ] && echo 1)"
check "AppStream: the summary is the desktop entry's comment" "$(sed -n 's/^Comment=//p' "$root/usr/share/applications/quellin.desktop")" \
    "$(sed -n 's:.*<summary>\(.*\)</summary>.*:\1:p' "$metainfo")"
shot=$(sed -n 's:.*<image[^>]*>.*/main/\(.*\)</image>.*:\1:p' "$metainfo")
check "AppStream: the screenshot is the repository's $shot, at its size" "1 $(identify -format '%w %h' "$shot" 2>/dev/null)" \
    "$([ -f "$shot" ] && echo 1) $(sed -n 's:.*<image[^>]*width="\([0-9]*\)" height="\([0-9]*\)".*:\1 \2:p' "$metainfo")"
check "AppStream: describes both hotkeys" "2" "$(grep -cE '<li>Ctrl\+F[12]' "$metainfo")"
check "man page names both hotkeys" "2" "$(zcat "$root/usr/share/man/man1/quellin.1.gz" | grep -cE '^\.B Ctrl\+F[12]$')"
check "man page says how to enable the GNOME extension" "1" \
    "$(zcat "$root/usr/share/man/man1/quellin.1.gz" | grep -c 'gnome-extensions enable quellin@quellin.github.io')"
check "the packaged extension is Debian 12's variant (GNOME Shell 43) as the build joined it" "1 43" \
    "$(cmp -s "$root/$ext/extension.js" build/linux/gnome/legacy/extension.js && echo 1) \
$(python3 -c 'import json, sys; print(*json.load(open(sys.argv[1]))["shell-version"])' "$root/$ext/metadata.json")"
check "the binary is stripped" "0" "$(readelf -S "$root/usr/bin/quellin" | grep -c '\.symtab\|\.debug')"
apt-get install -s "./$deb" >"$WORK/apt.txt" 2>&1
check "apt-get can install it here (simulated)" "1" "$(grep -c '^Inst quellin ' "$WORK/apt.txt")"

app=$root/usr/bin/quellin
out=$("$app" --version 2>&1)
check "--version: exit code 0" "0" "$?"
check "--version: the version" "Quellin 1.1" "$out"
out=$("$app" --help 2>/dev/null)
check "--help: exit code 0" "0" "$?"
check "--help: usage, both hotkeys, no other options" "1 1 1 1" \
    "$(for p in '^usage: quellin' 'Ctrl+F1' 'Ctrl+F2' 'no other options'; do echo "$out" | grep -c -- "$p"; done | tr '\n' ' ' | sed 's/ $//')"
# A build with the wlroots edition answers --toggle, and its help says so.
toggles=$("$app" --toggle sideways 2>&1 | grep -c '^usage: quellin --toggle')
check "--help: --toggle said where the build has it" "$toggles" "$(echo "$out" | grep -c -- '^quellin --toggle')"

quellin_xvfb 640x480
# A program that opened its window instead is ended after 10 s (exit code 124).
for arg in --verbose -h extra "--version extra"; do
    out=$(timeout 10 "$app" $arg 2>&1 >/dev/null)
    code=$?
    check "'$arg': exit code 2 with one usage line" "2 1 usage: quellin [--help | --version]" \
        "$code $(echo "$out" | wc -l) $out"
done
check "no window after the bad arguments" "" "$(xdotool search --name '^Quellinv1\.1$' 2>/dev/null)"

# The installed program, started from the throwaway root.
"$app" 2>"$WORK/err" &
app_pid=$!
win=""
for _ in $(seq 100); do win=$(xdotool search --name '^Quellinv1\.1$' 2>/dev/null | head -1); [ -n "$win" ] && break; sleep 0.1; done
check "the installed program opens its window" "1" "$([ -n "$win" ] && echo 1)"
if [ -n "$win" ]; then
    check "its window has the icon" "1" "$(xprop -id "$win" _NET_WM_ICON | head -c 200 | grep -c 'CARDINAL')"
    build/linux/tests/e2e/x11_probe close "$win"
else
    kill "$app_pid"
fi
wait "$app_pid"
check "closed: exit code 0" "0" "$?"
check "nothing on stderr" "" "$(cat "$WORK/err")"
quellin_stop_xvfb

# The packaged extension in a GNOME session: GNOME Shell loads it from the
# package's folder, and the installed program uses it.
saved_home=$HOME saved_runtime=$XDG_RUNTIME_DIR
quellin_gnome_home
export XDG_DATA_DIRS=$root/usr/share:/usr/share
if quellin_gnome_shell 800x600 quellin@quellin.github.io; then
    state=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo quellin@quellin.github.io)
    check "GNOME Shell runs the packaged extension, from the package's folder" "1 1" \
        "$(echo "$state" | grep -c "'state': <1") $(echo "$state" | grep -c "$root/usr/share/gnome-shell/extensions")"
    "$app" 2>"$WORK/err.gnome" &
    app_pid=$!
    held=""
    for _ in $(seq 50); do
        held=$(gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
            --method io.github.quellin.Probe.AcceleratorFree '<Control>F1')
        [ "$held" = "(false,)" ] && break
        sleep 0.1
    done
    check "under GNOME on Wayland the installed program holds Ctrl+F1 through it" "(false,)" "$held"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null
    check "and says nothing on stderr" "" "$(cat "$WORK/err.gnome")"
else
    fail "GNOME Shell with the packaged extension" "the shell did not start"
fi
quellin_stop_gnome_shell
rm -rf "$QUELLIN_GNOME"
unset XDG_DATA_DIRS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME QUELLIN_GNOME DBUS_SESSION_BUS_ADDRESS \
    DBUS_SYSTEM_BUS_ADDRESS WAYLAND_DISPLAY XDG_SESSION_TYPE XAUTHORITY DISPLAY
export HOME=$saved_home XDG_RUNTIME_DIR=$saved_runtime

echo "== the Windows release archive"
scripts/package.sh windows "$WORK/windows-a" >/dev/null
cp build/release/Quellin-1.1-win64.zip "$WORK/first.zip"
archive=$(scripts/package.sh windows "$WORK/windows-b")
check "archive built" "build/release/Quellin-1.1-win64.zip" "$archive"
cmp -s "$WORK/first.zip" "$archive"
check "two builds from scratch give the same bytes" "0" "$?"
check "SHA256SUMS verifies" "Quellin-1.1-win64.zip: OK" "$(cd build/release && sha256sum -c SHA256SUMS 2>&1)"
check "its entries" "Quellin.exe README.txt LICENSE.txt" \
    "$(python3 -m zipfile -l "$archive" | awk 'NR > 1 {print $1}' | tr '\n' ' ' | sed 's/ $//')"
python3 -m zipfile -e "$archive" "$WORK/unzipped"
check "the archive's program is the stripped build" "1" "$(cmp -s "$WORK/unzipped/Quellin.exe" "$WORK/windows-a/Quellin.exe" && \
    ! x86_64-w64-mingw32-objdump -h "$WORK/unzipped/Quellin.exe" | grep -q debug && echo 1)"
check "README.txt names the hotkeys and says it writes nothing" "2 1" \
    "$(grep -cE 'Ctrl\+F[12]' "$WORK/unzipped/README.txt") $(grep -c 'writes nothing' "$WORK/unzipped/README.txt")"
check "README.txt has Windows line ends" "0" "$(grep -vc $'\r$' "$WORK/unzipped/README.txt")"
check "the licence" "Copyright (c) 2026 the Quellin authors" "$(grep -m1 Copyright "$WORK/unzipped/LICENSE.txt" | tr -d '\r')"

summary "packages"

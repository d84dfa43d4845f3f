#!/usr/bin/env bash
# The .deb on a clean Debian system, as a user installs it: a minimal root
# (mmdebstrap --variant=apt, from the Debian sources apt uses here), then in
# it `apt-get install ./quellin_1.1_amd64.deb` with recommends on, as apt's
# default is; `quellin --version`; the window on an Xvfb of this machine, its
# texts drawn by a font that has their characters (the window test, and a
# screenshot unlike the boxes they would be without); a close with exit code
# 0; and `apt-get purge quellin`, which leaves no file of the package.
#
# The bare root is cached in $QUELLIN_CLEAN_ROOT (default
# /var/cache/quellin/clean-root) with the packages apt downloads into it, and
# built again when its sources change or when apt in it finds any of its
# packages out of date. Needs root (chroot, mount namespaces).
#
# Usage: tests/packages/clean_system.sh [DEB]
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
cd "$QUELLIN_ROOT"
start=$SECONDS
deb=${1:-build/linux/quellin_1.1_amd64.deb}
[ -f "$deb" ] || deb=$(scripts/package.sh deb)
BUILD=build/linux
CACHE=${QUELLIN_CLEAN_ROOT:-/var/cache/quellin/clean-root}
WORK=$(mktemp -d /tmp/quellin-clean.XXXXXX)
ROOT=$WORK/root
mkdir -p "$CACHE/archives"

# The Debian sources of this machine, as mmdebstrap pastes them into the root.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qE '^[^#]*(debian\.org|/debian)' "$f" && sources+=("$f")
done
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mm=(mmdebstrap --variant=apt --mode=root "$suite")

# in_root [NAME=VALUE...] COMMAND...: runs it in the root with a clean
# environment, in a mount namespace of its own: /proc, /dev, /sys, the
# package cache and the X sockets are mounted for it alone and go with it.
in_root() {
    unshare --mount --propagation private -- /bin/sh -c '
        root=$1 cache=$2
        shift 2
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount -t sysfs sys "$root/sys" &&
            mount --bind "$cache" "$root/var/cache/apt/archives" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
            exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                DEBIAN_FRONTEND=noninteractive "$@"' sh "$ROOT" "$CACHE/archives" "$@"
}

# unpack: the cached root into ROOT, with this machine's name server.
unpack() {
    rm -rf "$ROOT"
    mkdir -p "$ROOT"
    tar -C "$ROOT" -xf "$CACHE/root.tar"
    mkdir -p "$ROOT/tmp/.X11-unix"
    cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
}
build_root() {
    echo "building the root: ${mm[*]} ${sources[*]}"
    rm -f "$CACHE/new.tar"
    "${mm[@]}" "$CACHE/new.tar" "${sources[@]}" 2>"$WORK/mmdebstrap.log" ||
        { tail -20 "$WORK/mmdebstrap.log"; return 1; }
    mv "$CACHE/new.tar" "$CACHE/root.tar"
    echo "$key" >"$CACHE/key"
}

cleanup() {
    quellin_stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT

echo "== a clean Debian ($suite) root ($((SECONDS - start)) s)"
key=$(printf '%s\n' "${mm[*]}" && cat "${sources[@]}")
if [ ! -f "$CACHE/root.tar" ] || [ "$(cat "$CACHE/key" 2>/dev/null)" != "$key" ]; then
    build_root || { fail "mmdebstrap" "no root"; summary "clean system"; exit; }
fi
unpack
[ -f "$ROOT/etc/os-release" ] || { fail "the cached root" "does not unpack"; summary "clean system"; exit; }
in_root apt-get update -qq >"$WORK/update.txt" 2>&1
# The archive moved on since the root was built: build it again.
if in_root apt-get -s upgrade 2>/dev/null | grep -q '^Inst '; then
    echo "the cached root is out of date"
    build_root || { fail "mmdebstrap" "no root"; summary "clean system"; exit; }
    unpack
    in_root apt-get update -qq >"$WORK/update.txt" 2>&1
fi
check "apt-get update in the root" "0" "$?"
check "the root is Debian $(. /etc/os-release && echo "$VERSION_ID")" "$(. /etc/os-release && echo "$VERSION_ID")" \
    "$(. "$ROOT/etc/os-release" && echo "$VERSION_ID")"
check "it has no font and no Qt yet" "0" "$(in_root dpkg-query -W -f '${Status} ${Package}\n' 2>/dev/null |
    grep -c '^install ok installed \(fonts-\|libqt6\)')"

echo "== apt-get install ./$(basename "$deb") ($((SECONDS - start)) s)"
cp "$deb" "$ROOT/root/"
# About 190 packages with the recommendations (Qt brings GTK's and Mesa's);
# dpkg's unsafe-io only skips its syncs, which a throwaway root has no use for.
in_root /bin/sh -c "cd /root && apt-get install -y -q -o DPkg::Options::=--force-unsafe-io ./$(basename "$deb")" \
    >"$WORK/install.txt" 2>&1
check "apt-get install: exit code 0" "0" "$?"
installed() { in_root dpkg-query -W -f '${Status}' "$1" 2>/dev/null; }
check "quellin installed" "install ok installed" "$(installed quellin)"
check "its recommended CJK font came with it" "install ok installed" \
    "$( [ "$(installed fonts-noto-cjk)" = "install ok installed" ] && installed fonts-noto-cjk || installed fonts-wqy-microhei)"
check "quellin --version" "Quellin 1.1" "$(in_root quellin --version 2>&1)"

quellin_xvfb 640x480
in_root mkdir -m 700 -p /tmp/runtime
# run_installed LABEL [NAME=VALUE...]: the installed program in the root, as
# the menu starts it; its window id on stdout.
run_installed() {
    local label=$1 win=""
    shift
    (in_root DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp/runtime "$@" quellin 2>"$WORK/err.$label"
     echo $? >"$WORK/exit.$label") >/dev/null &
    for _ in $(seq 100); do
        win=$(xdotool search --name '^Quellinv1\.1$' 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    sleep 0.5
    echo "$win"
}
# shot WINDOW FILE: the window and a little around it
shot() {
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop 240x130+200+175 +repage "$2"
}

echo "== the installed program ($((SECONDS - start)) s)"
cp "$BUILD/tests/linux/linux_window_test" "$ROOT/root/"
in_root DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp/runtime /root/linux_window_test >"$WORK/window_test.txt" 2>&1
check "the window test in the root: every box character in the box font or a fallback" "0" "$?"
grep -m1 'drawn with' "$WORK/window_test.txt" | sed 's/^/    /'

win=$(run_installed menu)
check "its window opens" "1" "$([ -n "$win" ] && echo 1)"
SHOT=build/clean-system-window.png
shot "$win" "$SHOT"
check "nothing on stderr: no missing glyph, no hotkey taken" "" "$(cat "$WORK/err.menu")"
[ -n "$win" ] && "$BUILD/tests/e2e/x11_probe" close "$win"
check "closed: exit code 0" "0" "$(exit_code menu)"

# The same window with the root's font configuration less the two CJK
# fonts: the texts are boxes there, and the screenshot's texts are not those.
cat >"$ROOT/tmp/no-cjk.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*/NotoSansCJK*</glob><glob>*/NotoSerifCJK*</glob><glob>*/wqy*</glob></rejectfont></selectfont>
</fontconfig>
EOF
win=$(run_installed boxes FONTCONFIG_FILE=/tmp/no-cjk.conf)
shot "$win" "$WORK/boxes.png"
check "without the CJK font it names the characters" "1" "$(grep -c 'no installed font has the characters 左右穿屏上下' "$WORK/err.boxes")"
[ -n "$win" ] && "$BUILD/tests/e2e/x11_probe" close "$win"
check "and closes with exit code 0" "0" "$(exit_code boxes)"
# The texts: at (46, 13) and (46, 37) of the client area, which is at
# (35, 32) of the crop; the first four characters of each, 44 by 16 pixels.
differ=0
for y in 45 69; do
    d=$(compare -metric AE "$SHOT[44x16+81+$y]" "$WORK/boxes.png[44x16+81+$y]" null: 2>&1 | sed 's/ .*//')
    [ "${d%.*}" -gt 20 ] && differ=$((differ + 1))
done
check "screenshot ($SHOT): both texts drawn unlike the boxes" "2" "$differ"

echo "== apt-get purge quellin ($((SECONDS - start)) s)"
in_root apt-get purge -y -q quellin >"$WORK/purge.txt" 2>&1
check "apt-get purge: exit code 0" "0" "$?"
check "quellin is gone from dpkg" "" "$(installed quellin | grep 'ok installed')"
# What the package had, less the folders that other packages still own.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's:/$::' | grep . >"$ROOT/tmp/paths"
left=$(in_root /bin/sh -c 'while read -r p; do
    [ -e "$p" ] || continue
    [ -d "$p" ] && dpkg-query -S "$p" >/dev/null 2>&1 && continue
    echo "$p"; done </tmp/paths; echo end')
check "no file of the package is left (of $(wc -l <"$ROOT/tmp/paths") paths)" "end" "$left"

quellin_stop_xvfb
echo "the clean-system test took $((SECONDS - start)) s"
summary "clean system"

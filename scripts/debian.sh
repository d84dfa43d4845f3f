# Roots of other Debian releases, for building, packaging and testing there
# on this Debian 12 machine. Sourced by the scripts beside it; needs root, as
# on CI, and no stdin.
#
#   source scripts/debian.sh
#   quellin_debian_root SUITE NAME [PACKAGE...]
#       Makes build/roots/NAME (or NAME itself when it is an absolute path) a
#       fresh root of the Debian SUITE (trixie, forky, sid, bookworm...) with the
#       packages given and what they depend on, and prints its path. The
#       first call for a suite and package list builds it with mmdebstrap
#       from the mirror apt uses here and keeps it as a tarball in
#       $QUELLIN_DEBIAN_CACHE (/var/cache/quellin), keyed on a hash of the
#       suite, the package list and the mirror; every later call only
#       unpacks that tarball, so each root starts the same. The root keeps
#       its apt lists: apt-get install works there without an update. One
#       user of a NAME at a time: the next call wipes it.
#   quellin_debian_run ROOT COMMAND [ARG...]
#       Runs COMMAND inside ROOT: its own mount and pid namespaces, chroot,
#       a fresh /proc, the machine's /dev and /sys, and this work tree at its
#       own path, so a build inside sees the source and leaves its output
#       here; the caller's folder when it is in the work tree or /tmp. The
#       environment passes through. Every process started inside ends when
#       COMMAND ends: a SIGTERM to each, then after 5 s a SIGKILL; stop a
#       compositor yourself before (SIGTERM, and wait), since one that loses
#       its bus or XWayland first dies without removing its X lock files.
#       SIGTERM, SIGINT or SIGHUP to the caller's job goes to COMMAND.
#       Returns COMMAND's status. No systemd, no init: start what a test
#       needs (a bus, a compositor) yourself. A pid that a process inside
#       writes down is its pid in the namespace, not the machine's.
#       QUELLIN_DEBIAN_TMP says what /tmp is inside:
#         host     (the default) the machine's /tmp: sockets made inside, a
#                  bus or an X display, are at the same path outside, and X
#                  servers inside and outside see each other's lock files.
#         root     the root's own /tmp, seen outside as ROOT/tmp: a session
#                  bus made there is reached from outside as
#                  unix:path=ROOT/tmp/…; X lock files of its own.
#         private  an empty tmpfs that goes with the command.
#       QUELLIN_DEBIAN_NET=private gives it a network namespace of its own
#       (only a loopback): abstract sockets, and so X display numbers, of its
#       own, and no network; the default shares the machine's (apt works).
#   quellin_debian_build_and_run ROOT DIR TARGETS COMMAND [ARG...]
#       Builds the Linux edition in ROOT into DIR (TARGETS, space-separated;
#       empty: all), then runs COMMAND there as quellin_debian_run does, in
#       a /tmp and a network of its own (its displays meet no other), with
#       no stdin. Returns the first status that is not 0.
#   quellin_debian_enter JOB COMMAND [ARG...]
#       Runs a command of this machine in the network namespace of the root
#       command that `quellin_debian_run … &` started as JOB (its $!): an X
#       client there reaches DISPLAY=:N of an X server inside through its
#       abstract socket, with XAUTHORITY=ROOT/tmp/… .
#   quellin_debian_packages SUITE SET...
#       Prints, one a line, the packages that SUITE names for each SET:
#       build (the Linux edition and its tests), kde-build (the KDE platform's
#       libraries, Debian 13 and later), wlr-build (the wlroots platform's
#       protocols, Debian 13 and later), wlr (headless sway and labwc),
#       x11 (the X11 end-to-end suite),
#       gnome (a headless GNOME Shell with XWayland), kde (a headless KWin
#       with XWayland), package (the .deb's checks), windows (the cross
#       build and Wine), roots (what this file needs on the machine).
#   quellin_debian_mirror
#       Prints the Debian mirror of apt's sources here.
#
# Example, the Linux edition built in Debian 13:
#   root=$(quellin_debian_root trixie build $(quellin_debian_packages trixie build))
#   quellin_debian_run "$root" cmake --preset linux -B build/trixie

QUELLIN_ROOT=${QUELLIN_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
QUELLIN_DEBIAN_CACHE=${QUELLIN_DEBIAN_CACHE:-/var/cache/quellin}

# The first archive URI of apt's sources here that serves this machine's own
# release, in either format of the sources.
quellin_debian_mirror() {
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    python3 - "$codename" /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources <<'EOF'
import re, sys
codename, files = sys.argv[1], sys.argv[2:]
for path in files:
    try:
        text = open(path).read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                m = re.match(r"([A-Za-z-]+):\s*(.*)", line)
                if m:
                    fields[m[1].lower()] = m[2].split()
            if "deb" in fields.get("types", []) and codename in fields.get("suites", []) \
                    and fields.get("enabled", ["yes"])[0] != "no":
                print(fields["uris"][0].rstrip("/"))
                sys.exit(0)
    else:
        for line in text.splitlines():
            words = re.sub(r"\[[^]]*\]", "", line.split("#")[0]).split()
            if len(words) >= 3 and words[0] == "deb" and words[2] == codename:
                print(words[1].rstrip("/"))
                sys.exit(0)
sys.exit("no Debian mirror for %s in apt's sources" % codename)
EOF
}

# The apt sources of SUITE's root, one line each: the release, its updates
# and its security archive for a stable release (from the same host), the
# testing and unstable ones alone. Their Release files stop being valid a
# week after they were signed, and the mirror here may be older than that;
# mmdebstrap writes these lines into the root's sources.list, so apt inside
# takes the option too and needs no setting of its own.
quellin_debian_sources() {
    local suite=$1 mirror
    mirror=$(quellin_debian_mirror) || return 1
    case "$suite" in
    bookworm | trixie)
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        echo "deb ${mirror%/debian}/debian-security $suite-security main"
        ;;
    *) echo "deb [check-valid-until=no] $mirror $suite main" ;;
    esac
}

quellin_debian_packages() {
    local suite=$1 set mutter
    shift
    # GNOME Shell's introspection data is named after mutter's API version.
    case "$suite" in
    bookworm) mutter=gir1.2-mutter-11 ;; # GNOME Shell 43
    trixie) mutter=gir1.2-mutter-16 ;;   # 48
    forky) mutter=gir1.2-mutter-18 ;;    # 50, as testing was in late 2026
    sid) mutter=gir1.2-mutter-51 ;;      # 51 (named after the shell from 51 on), as unstable was in late 2026
    *)
        echo "quellin_debian_packages: no package list for Debian $suite yet" >&2
        return 1
        ;;
    esac
    for set in "$@"; do
        case "$set" in
        # file: CPack reads the program's libraries with it for dpkg-shlibdeps.
        build) printf '%s\n' cmake g++ googletest libgtest-dev libbenchmark-dev qt6-base-dev libx11-dev \
            libxrandr-dev libxi-dev libxfixes-dev libxtst-dev libxres-dev libsm-dev libice-dev dpkg-dev file ;;
        package) printf '%s\n' dpkg-dev lintian desktop-file-utils appstream ;;
        # The end-to-end harness is pytest, with XTest and X queries from Python.
        x11) printf '%s\n' xvfb xdotool x11-utils x11-xserver-utils x11-xkb-utils openbox fonts-wqy-microhei \
            imagemagick dbus-daemon python3 python3-dbus python3-gi fontconfig python3-pytest python3-xlib ;;
        gnome) printf '%s\n' gnome-shell mutter xwayland dbus dbus-daemon dbus-user-session "$mutter" \
            gnome-shell-common gsettings-desktop-schemas libglib2.0-bin python3-gi python3-dbus ;;
        # The KDE platform's libraries (Debian 13 and later).
        kde-build) printf '%s\n' libei-dev libkf6globalaccel-dev pkgconf ;;
        # kscreen-doctor changes KWin's outputs while a test runs; it speaks
        # Wayland through Qt's platform plugin.
        kde) printf '%s\n' kwin-wayland kwin-common libei1 xwayland dbus dbus-daemon libglib2.0-bin \
            libkscreen-bin qt6-wayland ;;
        # The wlroots platform's protocols (Debian 13 and later): the wlr XMLs
        # come with a Rust crate's sources, the only Debian package of them;
        # KDE's layer-shell-qt puts the window on the layer shell; the misc
        # crate's virtual keyboard is the tests' keyboard.
        wlr-build) printf '%s\n' libwayland-dev wayland-protocols librust-wayland-protocols-wlr-dev pkgconf \
            liblayershellqtinterface-dev librust-wayland-protocols-misc-dev ;;
        # Headless sway and labwc with XWayland; wlr-randr sets their outputs'
        # modes, wtype presses keys through their bindings; the portal's
        # frontend serves GlobalShortcuts from the tests' own backend; the
        # window is on Qt's Wayland platform there; grim reads an output's
        # pixels, foot is a normal window that covers it.
        wlr) printf '%s\n' sway labwc xwayland wlr-randr wtype dbus dbus-daemon libwayland-client0 \
            xdg-desktop-portal qt6-wayland layer-shell-qt grim foot ;;
        # Wine shows several monitors through Xinerama, whose library it
        # loads at run time and only recommends.
        windows) printf '%s\n' g++-mingw-w64-x86-64-posix wine wine64 fonts-wine libxinerama1 ;;
        # What these functions use on the machine itself.
        roots) printf '%s\n' mmdebstrap zstd iproute2 ;;
        *)
            echo "quellin_debian_packages: no package set $set" >&2
            return 1
            ;;
        esac
    done
}

# The cached tarball of SUITE with PACKAGES, made when missing; prints its path.
quellin_debian_tarball() {
    local suite=$1
    shift
    local sources packages key tarball
    sources=$(quellin_debian_sources "$suite") || return 1
    packages=$(printf '%s\n' "$@" | sort -u | tr '\n' ' ')
    packages=${packages# }
    packages=${packages% }
    # The layout of the root below is part of the key, so a change to it
    # makes new tarballs rather than reusing old ones.
    key=$(printf 'v2\n%s\n%s\n%s\n' "$suite" "$sources" "$packages" | sha256sum | cut -c1-16)
    tarball=$QUELLIN_DEBIAN_CACHE/debian-$suite-$key.tar.zst
    mkdir -p "$QUELLIN_DEBIAN_CACHE"
    # One build per key at a time; another caller waits for it and unpacks.
    (
        flock 9
        [ -s "$tarball" ] && exit 0
        local tool
        for tool in mmdebstrap zstd; do
            command -v "$tool" >/dev/null ||
                { echo "$tool is missing (the roots set of quellin_debian_packages)" >&2; exit 1; }
        done
        local log=$tarball.log
        echo "making the $suite root for $tarball ($packages)" >&2
        local lines=()
        mapfile -t lines <<<"$sources"
        # The apt variant: the Essential packages and apt, then what the
        # packages given depend on (mmdebstrap installs no Recommends); apt in
        # the root keeps Debian's defaults.
        if ! mmdebstrap --variant=apt --mode=root --format=tar --skip=cleanup/apt/lists \
            ${packages:+--include="${packages// /,}"} \
            "$suite" "$tarball.part" "${lines[@]}" </dev/null >"$log" 2>&1; then
            echo "mmdebstrap could not make the $suite root; the end of $log:" >&2
            tail -n 20 "$log" >&2
            rm -f "$tarball.part"
            exit 1
        fi
        zstd -q -T0 --rm "$tarball.part" -o "$tarball.zpart" && mv "$tarball.zpart" "$tarball"
    ) 9>"$tarball.lock" || return 1
    echo "$tarball"
}

quellin_debian_root() {
    local suite=$1 name=$2
    shift 2
    local tarball root
    tarball=$(quellin_debian_tarball "$suite" "$@") || return 1
    case "$name" in
    /*) root=$name ;;
    *) root=$QUELLIN_ROOT/build/roots/$name ;;
    esac
    rm -rf "$root" && mkdir -p "$root" || return 1
    tar -C "$root" --zstd -xf "$tarball" || return 1
    # Name lookups of the mirror, for apt inside.
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    echo "$root"
}

# Runs inside the new namespaces, still on the machine's own files: mounts
# what the root needs, then starts the command in it and waits. As the first
# process of the pid namespace its end takes every other process with it;
# it passes on the signals that the job gets, since no other reaches it.
# kill -1 there reaches every other process of the namespace, and only those.
QUELLIN_DEBIAN_INIT='
set -e
root=$1 tree=$2 tmp=$3 net=$4 cwd=$5
shift 5
# The caller'"'"'s folder when the root sees it too, else the root'"'"'s /.
case "$cwd" in "$tree" | "$tree"/*) ;; /tmp | /tmp/*) [ "$tmp" = host ] || cwd=/ ;; *) cwd=/ ;; esac
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
case "$tmp" in
private) mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" ;;
root) chmod 1777 "$root/tmp" ;;
*) mount --bind /tmp "$root/tmp" ;;
esac
# As a booted Debian has them (tmpfiles.d/x11.conf): X servers and
# XWayland refuse a socket folder that not everyone may write to.
[ "$tmp" = host ] || install -d -m 1777 "$root/tmp/.X11-unix" "$root/tmp/.ICE-unix"
[ "$net" = private ] && ip link set lo up
mkdir -p "$root$tree"
mount --bind "$tree" "$root$tree"
set +e
exec 3<&0
chroot "$root" /usr/bin/env -C "$cwd" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" <&3 3<&- &
child=$!
trap "kill -TERM $child 2>/dev/null" TERM
trap "kill -INT $child 2>/dev/null" INT
trap "kill -HUP $child 2>/dev/null" HUP
while :; do
    wait "$child"
    status=$?
    kill -0 "$child" 2>/dev/null || break
done
# What the command left running gets a SIGTERM and 5 s to end on its own, so
# that a compositor takes its X lock files and sockets with it; the end of
# this process kills whatever is left.
if kill -TERM -1 2>/dev/null; then
    for _ in $(seq 50); do
        kill -0 -1 2>/dev/null || break
        sleep 0.1
    done
fi
exit "$status"
'

# unshare itself keeps SIGTERM and SIGINT from its child, so the signals that
# the caller's job gets go to the namespace's first process, which passes
# them on.
quellin_debian_forward() {
    local p
    for p in $(ps -o pid= --ppid "$QUELLIN_DEBIAN_JOB"); do kill "-$1" "$p" 2>/dev/null; done
}

quellin_debian_build_and_run() {
    local root=$1 dir=$2 targets=$3
    shift 3
    quellin_debian_run "$root" /bin/sh -c \
        "cmake --preset linux -B $dir >/dev/null && cmake --build $dir ${targets:+--target $targets} -j2 >/dev/null" \
        </dev/null || return
    QUELLIN_DEBIAN_TMP=private QUELLIN_DEBIAN_NET=private quellin_debian_run "$root" "$@" </dev/null
}

quellin_debian_enter() {
    local job=$1 unshare first
    shift
    unshare=$(ps -o pid= --ppid "$job" | head -1 | tr -d " ")
    first=$(ps -o pid= --ppid "${unshare:-0}" | head -1 | tr -d " ")
    [ -n "$first" ] || { echo "no root command runs as job $job" >&2; return 1; }
    nsenter -t "$first" --net -- "$@"
}

# No subshell of its own: started with &, the job's pid is the one that
# passes the signals on. The caller's traps are put back at the end.
quellin_debian_run() {
    local root=$1
    shift
    [ -x "$root/usr/bin/env" ] || { echo "$root is no Debian root" >&2; return 1; }
    local net=() traps status
    [ "${QUELLIN_DEBIAN_NET:-host}" = private ] && net=(--net)
    traps=$(trap -p TERM INT HUP)
    exec {QUELLIN_DEBIAN_STDIN}<&0
    unshare --mount --pid "${net[@]}" --fork --kill-child --propagation private -- \
        bash -c "$QUELLIN_DEBIAN_INIT" quellin-root "$root" "$QUELLIN_ROOT" "${QUELLIN_DEBIAN_TMP:-host}" \
        "${QUELLIN_DEBIAN_NET:-host}" "$PWD" "$@" <&$QUELLIN_DEBIAN_STDIN &
    QUELLIN_DEBIAN_JOB=$!
    exec {QUELLIN_DEBIAN_STDIN}<&-
    trap 'quellin_debian_forward TERM' TERM
    trap 'quellin_debian_forward INT' INT
    trap 'quellin_debian_forward HUP' HUP
    while :; do
        wait "$QUELLIN_DEBIAN_JOB"
        status=$?
        kill -0 "$QUELLIN_DEBIAN_JOB" 2>/dev/null || break
    done
    trap - TERM INT HUP
    eval "$traps"
    return "$status"
}

#!/usr/bin/env bash
# Builds the packages users install.
#   scripts/package.sh deb [BUILD_DIR]       the Linux edition's .deb, from the
#                                            linux preset (default build/linux)
#   scripts/package.sh deb trixie|sid [BUILD_DIR]
#                                            the same for Debian 13 or Debian
#                                            unstable, built and packaged
#                                            inside a root of that release
#                                            (scripts/debian.sh), so that its
#                                            Depends are that release's names
#                                            (default build/trixie, build/sid)
#   scripts/package.sh gnome                 the GNOME Shell extension (45 and later) as
#                                            the zip for extensions.gnome.org, in
#                                            build/gnome
#   scripts/package.sh windows [BUILD_DIR]   Quellin-1.1-win64.zip and SHA256SUMS in
#                                            build/release, from a MinSizeRel
#                                            cross build (default build/windows)
# Prints the path of what it made. The Windows archive is reproducible: the
# same checkout gives the same bytes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/debian.sh"
cd "$QUELLIN_ROOT"
# The zip needs only cmake and gnome-extensions, which a Debian root with the
# gnome package set has too: the GNOME tests make it there.
[ "${1:-}" = gnome ] || quellin_deps
version=$(sed -nE 's/^project\(Quellin VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

# deb_in_root SUITE BUILD_DIR: the .deb of the Linux edition made inside a
# fresh root of that Debian, whose compiler, Qt and dpkg-shlibdeps it takes.
deb_in_root() {
    local suite=$1 build=$2 root
    local sets=(build)
    # The KDE and wlroots editions' libraries, which Debian has from 13 on.
    [ "$suite" = bookworm ] || sets+=(kde-build wlr-build)
    root=$(quellin_debian_root "$suite" "package-$suite" $(quellin_debian_packages "$suite" "${sets[@]}")) || exit 1
    quellin_debian_run "$root" /bin/sh -c '
        cmake --preset linux -B "$1" >/dev/null &&
            cmake --build "$1" --target quellin quellin_docs -j2 >/dev/null &&
            cd "$1" && cpack -G DEB >/dev/null' sh "$build" </dev/null || exit 1
    echo "$build/quellin_${version}_$(dpkg --print-architecture).deb"
}

case "${1:-}" in
deb)
    case "${2:-}" in
    trixie | sid)
        deb_in_root "$2" "${3:-build/$2}"
        exit 0
        ;;
    esac
    build=${2:-build/linux}
    cmake --preset linux -B "$build" >/dev/null
    cmake --build "$build" --target quellin quellin_docs -j2 >/dev/null
    (cd "$build" && cpack -G DEB >/dev/null)
    echo "$build/quellin_${version}_$(dpkg --print-architecture).deb"
    ;;
gnome)
    # The extension for GNOME Shell 45 and later as extensions.gnome.org
    # takes it, made by gnome-extensions pack from the module variant.
    out=build/gnome
    variant=$out/module
    rm -rf "$variant"
    cmake -DVARIANT=module -DOUT="$variant" -P gnome/join.cmake
    # pack takes only extension.js, metadata.json and the like by itself,
    # and (in GNOME Shell 48) crashes on an -o folder that does not exist.
    mkdir -p "$out"
    gnome-extensions pack --force --extra-source=io.github.quellin.Shell.xml -o "$out" "$variant" >/dev/null
    echo "$out/quellin@quellin.github.io.shell-extension.zip"
    ;;
windows)
    build=${2:-build/windows}
    cmake --preset windows -B "$build" >/dev/null
    cmake --build "$build" --target Quellin -j2 >/dev/null
    out=build/release
    mkdir -p "$out"
    archive=$out/Quellin-$version-win64.zip
    # Every entry carries the time of the checkout's last commit; text files
    # get Windows line ends.
    stamp=$(git log -1 --format=%ct 2>/dev/null || echo 1765843200)
    python3 - "$archive" "$stamp" "$build/Quellin.exe" packaging/windows/README.txt LICENSE <<'EOF'
import sys, time, zipfile

archive, stamp, exe, readme, licence = sys.argv[1:]
when = time.gmtime(int(stamp))[:6]

def add(zf, name, data, mode):
    info = zipfile.ZipInfo(name, when)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the mode below is kept
    info.external_attr = mode << 16
    zf.writestr(info, data, compresslevel=9)

def text(path):
    return open(path, "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")

with zipfile.ZipFile(archive, "w") as zf:
    add(zf, "Quellin.exe", open(exe, "rb").read(), 0o100755)
    add(zf, "README.txt", text(readme), 0o100644)
    add(zf, "LICENSE.txt", text(licence), 0o100644)
EOF
    (cd "$out" && sha256sum "$(basename "$archive")" >SHA256SUMS)
    echo "$archive"
    ;;
*)
    echo "usage: scripts/package.sh deb [trixie|sid]|gnome|windows [BUILD_DIR]" >&2
    exit 2
    ;;
esac

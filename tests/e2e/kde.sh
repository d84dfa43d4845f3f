#!/usr/bin/env bash
# The Linux edition's end-to-end tests on KWin (pytest -m kde): built and run
# inside a Debian 13 root (scripts/debian.sh), which has KWin 6.3, libei and
# Qt 6.8, with a network namespace of its own (XWayland's display numbers
# then collide with no X server of the machine) and a /tmp of its own.
#   tests/e2e/kde.sh [BUILD_DIR] [PYTEST_ARG...]   (default build/trixie)
set -euo pipefail
source "$(dirname "$0")/../../scripts/debian.sh"
cd "$QUELLIN_ROOT"
build=${1:-build/trixie}
shift || true
root=$(quellin_debian_root trixie kde $(quellin_debian_packages trixie build kde x11) \
    libei-dev libkf6globalaccel-dev pkgconf)
QUELLIN_DEBIAN_NET=private QUELLIN_DEBIAN_TMP=private quellin_debian_run "$root" /bin/sh -c '
    build=$1
    shift
    cmake --preset linux -B "$build" >/dev/null && cmake --build "$build" --target quellin -j2 >/dev/null || exit 1
    # A command that a shell started in the background has SIGINT ignored,
    # and so would every program the tests start.
    PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -c "import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])" /usr/bin/python3 -m pytest tests/e2e -m kde --linux-build "$build" "$@"
' sh "$build" "$@" </dev/null

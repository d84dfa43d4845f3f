#!/usr/bin/env bash
# Runs every test: host tests (sanitizers), the Linux edition's end-to-end
# suites (X11, and GNOME on Wayland in a headless GNOME Shell), Windows tests under Wine at two screen sizes, and the end-to-end
# suite against the real Quellin.exe.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUELLIN_ROOT"

quellin_deps

echo "== host tests"
cmake --preset host >/dev/null
cmake --build --preset host -j2
ctest --preset host

echo "== Linux edition build"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2

echo "== Linux edition end-to-end"
tests/e2e/linux.sh build/linux

echo "== GNOME edition end-to-end"
tests/e2e/gnome.sh build/linux

echo "== Linux edition soak"
quellin_xvfb 801x601
XDG_RUNTIME_DIR=$(mktemp -d /tmp/quellin-runtime.XXXXXX) build/linux/tests/linux/linux_soak
quellin_stop_xvfb

echo "== packages"
tests/packages/run.sh

echo "== Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2

prefix=$(mktemp -d /tmp/quellin-wine.XXXXXX)
cleanup() { quellin_stop_wine; quellin_stop_xvfb; rm -rf "$prefix"; }
trap cleanup EXIT

# The soak runs once; everything else at both sizes (one of them odd).
labels=()
for screen in 801x601 1024x768; do
    echo "== Windows tests under Wine, screen $screen"
    quellin_xvfb "$screen"
    [ ${#labels[@]} -eq 0 ] && quellin_wine_prefix "$prefix"
    QUELLIN_SCREEN=$screen ctest --preset windows "${labels[@]}"
    quellin_stop_wine
    quellin_stop_xvfb
    labels=(-LE soak)
done

echo "== end-to-end"
tests/e2e/run.sh build/windows "$prefix"

#!/usr/bin/env bash
# Benchmarks of the wlroots edition on headless sway and labwc (1024 x 768)
# in a Debian 13 root, through the end-to-end harness's desktops
# (bench/wlr_bench.py): push→landing at the left and top edges, and the
# program's ticks and wake-ups with the pointer still, both switches on and
# off. docs/benchmarks.md keeps the latest.
#   SAMPLES=N   pushes per edge (200)
#   SECONDS_=N  length of each wake-up count (10)
set -euo pipefail
source "$(dirname "$0")/../scripts/debian.sh"
cd "$QUELLIN_ROOT"
root=$(quellin_debian_root trixie bench-wlr $(quellin_debian_packages trixie build kde-build wlr-build x11 gnome kde wlr))
quellin_debian_build_and_run "$root" build/trixie-e2e "quellin wlr_probe" \
    env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/wlr_bench.py build/trixie-e2e "${SAMPLES:-200}" "${SECONDS_:-10}"

#!/usr/bin/env bash
# Benchmarks of the KDE edition on a headless KWin 6.3 (1024 x 768) in a
# Debian 13 root, through the end-to-end harness's KWin desktop: push→landing
# at each edge (a device's absolute motion onto the edge pixel until KWin
# has the pointer at the rule's landing), wake-ups of the program and of
# KWin with both switches on and the pointer still (and off, beside), and
# start-up to the window shown and to Ctrl+F1 held. Prints tables;
# docs/benchmarks.md keeps the latest.
#   SAMPLES=N   pushes per edge (100)
#   SECONDS_=N  length of each wake-up count (10)
set -euo pipefail
source "$(dirname "$0")/../scripts/debian.sh"
cd "$QUELLIN_ROOT"
root=$(quellin_debian_root trixie bench-trixie $(quellin_debian_packages trixie build kde-build x11 kde))
quellin_debian_build_and_run "$root" build/trixie-e2e quellin \
    env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/kde_bench.py build/trixie-e2e "${SAMPLES:-100}" "${SECONDS_:-10}"

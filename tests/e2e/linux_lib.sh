# What the Linux end-to-end suites share, sourced after scripts/lib.sh and
# tests/checks.sh.

# linux_suite NAME BUILD_DIR: the build's program and probe, a private work
# folder with the runtime folder Qt asks for (a private one keeps its warning
# off stderr), and no Wayland session in sight.
linux_suite() {
    BUILD=$(cd "${2:-build/linux}" && pwd)
    APP=$BUILD/quellin
    PROBE=$BUILD/tests/e2e/x11_probe
    WORK=$(mktemp -d "/tmp/quellin-$1.XXXXXX")
    export XDG_RUNTIME_DIR=$WORK/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
}

# pointer: "X Y", where the pointer is
pointer() { xdotool getmouselocation | sed -E 's/x:([-0-9]+) y:([-0-9]+).*/\1 \2/'; }

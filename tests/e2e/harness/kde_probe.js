// The harness's eyes inside KWin: every position of the pointer, told to
// the harness's own name on the session bus.
function tell() {
    const p = workspace.cursorPos;
    callDBus("io.github.quellin.Probe", "/io/github/quellin/Probe", "io.github.quellin.Probe", "Pointer",
             p.x + " " + p.y);
}
workspace.cursorPosChanged.connect(tell);
tell();

// The harness's eyes inside KWin: every position of the pointer, and each
// window that KWin starts to show (by its pid), told to the harness's own
// name on the session bus. KWin gives input only to a window it shows, and
// an X client's window is drawn on XWayland a little before that.
function call(method, text) {
    callDBus("io.github.quellin.Probe", "/io/github/quellin/Probe", "io.github.quellin.Probe", method, text);
}
function tell() {
    const p = workspace.cursorPos;
    call("Pointer", p.x + " " + p.y);
}
workspace.cursorPosChanged.connect(tell);
// KWin 6.3 adds a window before it shows it and tells when it is ready;
// 6.7 adds it once it is ready and never tells that again.
workspace.windowAdded.connect(function (w) {
    call("Added", String(w.pid));
    w.readyForPaintingChanged.connect(function () {
        call("Shown", String(w.pid));
    });
});
// A stock Plasma's Overview holds the top-left corner (KWin pushes a
// pointer that reaches it back by a pixel, and acts on a second push); a
// headless KWin has no Overview, so the harness holds it as Overview would.
registerScreenEdge(KWin.ElectricTopLeft, function () {
    return true;
});
tell();

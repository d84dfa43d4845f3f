// GNOME Shell 43: the shell's modules in the legacy way, and init() for the
// shell, which loads this as a script. probe.py puts core.js after it.
/* exported init */
const {Clutter, Gio, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

function init() {
    return new ProbeExtension();
}

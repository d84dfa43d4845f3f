// GNOME Shell 43: the shell's modules in the legacy way, and init() for the
// shell, which loads this as a script. The build puts core.js after it.
/* exported init */
const {Clutter, Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;
const ExtensionUtils = imports.misc.extensionUtils;

function init() {
    return new Quellin(ExtensionUtils.getCurrentExtension().dir);
}

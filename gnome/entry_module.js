// GNOME Shell 45 and later: the shell's modules as ES modules, and the
// extension's class as the module's default export. The build puts core.js
// after it.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class QuellinExtension extends Extension {
    enable() {
        this._quellin = new Quellin(this.dir);
        this._quellin.enable();
    }

    disable() {
        this._quellin?.disable();
        this._quellin = null;
    }
}

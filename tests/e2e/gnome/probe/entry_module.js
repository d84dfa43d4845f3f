// GNOME Shell 45 and later: the shell's modules as ES modules, and the
// probe's class as the module's default export. probe.py puts core.js
// after it.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class QuellinProbe extends Extension {
    enable() {
        this._probe = new ProbeExtension();
        this._probe.enable();
    }

    disable() {
        this._probe?.disable();
        this._probe = null;
    }
}

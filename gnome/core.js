// Quellin's platform inside GNOME Shell, the same on every shell version: an
// entry file (entry_legacy.js for GNOME Shell 43, entry_module.js for 45 and
// later) brings the shell's modules into scope as Clutter, Gio, GLib, Meta,
// Shell and Main, and the build joins it to this file as the extension's
// extension.js. So this file has no import of its own, neither a legacy one
// nor an ES module's.
//
// Under Wayland only the compositor sees and moves the pointer, so the
// program asks this extension over the session bus: the monitors, a warp,
// and two key grabs. It is told, not polled: an Edge signal when the pointer
// is on or pushed against an edge pixel of the primary monitor (the cursor
// tracker reports every motion, also a push that the screen's edge stops),
// a Hotkey signal for a grabbed combination. All of it exists only while the
// program holds its bus name and has asked for it; when the program goes,
// so does everything, and nobody else may ask for any of it.
const BUS_NAME = 'io.github.quellin.Shell';
const OBJECT_PATH = '/io/github/quellin/Shell';
const INTERFACE = 'io.github.quellin.Shell';
const PROGRAM = 'io.github.quellin.Quellin';
const HOTKEY_MODES = Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP;

// The interface, written once for both sides, beside this file in the
// extension's folder (dir, a Gio.File).
function interfaceXml(dir) {
    const file = dir.get_child(`${INTERFACE}.xml`);
    const [, contents] = file.load_contents(null);
    return new TextDecoder().decode(contents);
}

// Whatever goes wrong in here stays in here: it is logged, and the shell's
// loop never sees it.
function guard(fn) {
    return (...args) => {
        try {
            return fn(...args);
        } catch (e) {
            logError(e, 'Quellin extension');
            return undefined;
        }
    };
}

function monitors() {
    const list = [];
    for (let i = 0; i < global.display.get_n_monitors(); i++) {
        const r = global.display.get_monitor_geometry(i);
        list.push([r.x, r.y, r.width, r.height]);
    }
    return [list, global.display.get_primary_monitor()];
}

// One connected program: its cursor watch and grabs.
//
// No pointer barriers: mutter 43 keeps a pointer that a barrier has held on
// the barrier's line even as it moves away from it (a pointer pushed against
// the top and then moved down and left stays on the top row), and a released
// barrier stops reporting. The cursor tracker sees every push as well.
class Client {
    constructor(service, name) {
        this._service = service;
        this.name = name;
        this._tracker = null;
        this._trackerId = 0;
        this._primary = null;
        this._actions = new Map();  // grab action -> index in the program's list
        this._last = null;  // the last Edge sent, until the pointer is warped or watched anew
    }

    emit(signal, signature, values) {
        Gio.DBus.session.emit_signal(this.name, OBJECT_PATH, INTERFACE, signal,
            new GLib.Variant(signature, values));
    }

    // (x, y) as whole pixels when it is an edge pixel of the primary
    // monitor, else null: the program moves no pointer elsewhere.
    _edgePixel(x, y) {
        if (!this._primary)
            return null;
        const [px, py, w, h] = this._primary;
        x = Math.floor(x);
        y = Math.floor(y);
        if (x < px || x >= px + w || y < py || y >= py + h)
            return null;
        const onEdge = x === px || x === px + w - 1 || y === py || y === py + h - 1;
        return onEdge ? [x, y] : null;
    }

    // Tells the program of a pointer on an edge pixel; the same position
    // again only after a warp or a new watch, so that a pointer pressed
    // against an edge whose direction is off costs no messages.
    edge(x, y) {
        const pixel = this._edgePixel(x, y);
        if (!pixel || (this._last && this._last[0] === pixel[0] && this._last[1] === pixel[1]))
            return;
        this._last = pixel;
        this.emit('Edge', '(ii)', pixel);
    }

    warp(x, y) {
        this._last = null;
        // The stage's own backend from GNOME Shell 45 on; Clutter's default before.
        const backend = global.stage.context?.get_backend?.() ?? Clutter.get_default_backend();
        backend.get_default_seat().warp_pointer(x, y);
    }

    // Each motion costs one pointer reading and a few comparisons: the
    // primary monitor is read here, and again when the monitors change.
    watch(on) {
        this._unwatchCursor();
        this._last = null;
        if (!on)
            return;
        const [list, primary] = monitors();
        this._primary = list[primary] ?? null;
        // The backend's from GNOME Shell 44 on; the display's before.
        this._tracker = global.backend?.get_cursor_tracker?.() ?? Meta.CursorTracker.get_for_display(global.display);
        this._trackerId = this._tracker.connect('position-invalidated', guard(() => {
            const [x, y] = global.get_pointer();
            this.edge(x, y);
        }));
        // A pointer already resting on an edge is reported at once.
        const [x, y] = global.get_pointer();
        this.edge(x, y);
    }

    watching() {
        return this._tracker !== null;
    }

    _unwatchCursor() {
        if (this._tracker)
            this._tracker.disconnect(this._trackerId);
        this._tracker = null;
    }

    grab(accelerators) {
        this.ungrab();
        return accelerators.map((accelerator, index) => {
            const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
            if (action === Meta.KeyBindingAction.NONE)
                return false;
            this._actions.set(action, index);
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), HOTKEY_MODES);
            return true;
        });
    }

    ungrab() {
        for (const action of this._actions.keys()) {
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
            global.display.ungrab_accelerator(action);
        }
        this._actions.clear();
    }

    hotkey(action) {
        const index = this._actions.get(action);
        if (index !== undefined)
            this.emit('Hotkey', '(u)', [index]);
    }

    destroy() {
        this.watch(false);
        this.ungrab();
    }
}

class Service {
    constructor(dir) {
        this.client = null;
        this._object = Gio.DBusExportedObject.wrapJSObject(interfaceXml(dir), this);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._signals = [
            [Main.layoutManager, Main.layoutManager.connect('monitors-changed', guard(() => this._monitorsChanged()))],
            [global.display, global.display.connect('accelerator-activated',
                guard((display, action) => this.client?.hotkey(action)))],
        ];
        this._watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, PROGRAM, Gio.BusNameWatcherFlags.NONE,
            guard((connection, name, owner) => this._attach(owner)), guard(() => this._detach()));
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME, Gio.BusNameOwnerFlags.NONE,
            null, null);
    }

    _attach(owner) {
        this._detach();
        this.client = new Client(this, owner);
    }

    _detach() {
        this.client?.destroy();
        this.client = null;
    }

    _monitorsChanged() {
        if (!this.client)
            return;
        // The program hears of the new layout before any Edge on it.
        this.client.emit('MonitorsChanged', '(a(iiii)i)', monitors());
        if (this.client.watching())
            this.client.watch(true);
    }

    // Each method answers an error, never throws, and answers only the
    // connection that holds the program's name: the monitors and the pointer
    // are the program's to know and to move, as Wayland keeps them from any
    // other client. Anyone else is refused before anything is read or done.
    _method(name, invocation, fn) {
        try {
            if (!this.client || invocation.get_sender() !== this.client.name) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                    `${name} is only for the program that owns ${PROGRAM}`);
                return;
            }
            invocation.return_value(fn());
        } catch (e) {
            logError(e, 'Quellin extension');
            invocation.return_dbus_error(`${INTERFACE}.Error.Failed`, `${e}`);
        }
    }

    GetMonitorsAsync(params, invocation) {
        this._method('GetMonitors', invocation, () => new GLib.Variant('(a(iiii)i)', monitors()));
    }

    WarpAsync([x, y], invocation) {
        this._method('Warp', invocation, () => {
            this.client.warp(x, y);
            return null;
        });
    }

    WatchAsync([on], invocation) {
        this._method('Watch', invocation, () => {
            this.client.watch(on);
            return null;
        });
    }

    GrabHotkeysAsync([accelerators], invocation) {
        this._method('GrabHotkeys', invocation, () => new GLib.Variant('(ab)', [this.client.grab(accelerators)]));
    }

    // Each step on its own, so that one that fails leaves none of the
    // others undone: the next enable starts from nothing.
    destroy() {
        guard(() => this._detach())();
        guard(() => Gio.bus_unown_name(this._name))();
        guard(() => Gio.bus_unwatch_name(this._watch))();
        for (const [object, id] of this._signals)
            guard(() => object.disconnect(id))();
        guard(() => this._object.unexport())();
    }
}

// What either entry's extension object does; dir is the extension's folder.
class Quellin {
    constructor(dir) {
        this._dir = dir;
        this._service = null;
    }

    enable() {
        this._service = new Service(this._dir);
    }

    disable() {
        this._service?.destroy();
        this._service = null;
    }
}

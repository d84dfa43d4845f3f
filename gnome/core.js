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
// so does everything, and nobody else may ask for any of it. Whoever holds
// the name (any program may take it while Quellin is not running) gets no
// more than Quellin needs: Ctrl+F1 and Ctrl+F2, and a warp from an edge
// pixel of the primary monitor to its mirror.
const BUS_NAME = 'io.github.quellin.Shell';
const OBJECT_PATH = '/io/github/quellin/Shell';
const INTERFACE = 'io.github.quellin.Shell';
const PROGRAM = 'io.github.quellin.Quellin';
const HOTKEY_MODES = Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP;
// The only accelerators GrabHotkeys grants: a grabbed key no longer reaches
// the focused window, so any other would let the holder of the name read
// what the user types.
const HOTKEYS = ['<Control>F1', '<Control>F2'];
// How long the mirror of a reported edge pixel may be warped to, for a
// program that answers an Edge after the pointer has moved on along the
// edge; after that the report is too old to act on.
const GRANT_US = 1000000;
const GRANTS = 16;
const DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const INVALID = 'org.freedesktop.DBus.Error.InvalidArgs';

// A call that asks for more than the program needs: answered with this
// error, and nothing done.
class Refusal {
    constructor(name, message) {
        this.name = name;
        this.message = message;
    }
}

// The interface, written once for both sides, beside this file in the
// extension's folder (dir, a Gio.File).
function interfaceInfo(dir) {
    const file = dir.get_child(`${INTERFACE}.xml`);
    const [, contents] = file.load_contents(null);
    return Gio.DBusNodeInfo.new_for_xml(new TextDecoder().decode(contents)).lookup_interface(INTERFACE);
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

function shows([mx, my, w, h], x, y) {
    return x >= mx && x < mx + w && y >= my && y < my + h;
}

// Where the program's rule sends a pointer on that stage pixel, for each
// edge of the primary monitor the pixel lies on: one pixel inside the
// opposite edge, on its row or column; not across an edge where another
// monitor lies just beyond (the pointer passes there), nor from any pixel
// that is not on an edge of the primary.
function mirrors([list, primary], x, y) {
    const p = list[primary];
    if (!p || !shows(p, x, y))
        return [];
    const [px, py, w, h] = p;
    const open = (bx, by) => !list.some(m => shows(m, bx, by));
    const out = [];
    if (x === px && open(x - 1, y))
        out.push([px + w - 2, y]);
    if (x === px + w - 1 && open(x + 1, y))
        out.push([px + 1, y]);
    if (y === py && open(x, y - 1))
        out.push([x, py + h - 2]);
    if (y === py + h - 1 && open(x, y + 1))
        out.push([x, py + 1]);
    return out;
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
        this._layout = null;  // monitors(), read at the watch
        this._primary = null;
        this._actions = new Map();  // grab action -> index in the program's list
        this._last = null;  // the last Edge sent, until the pointer is warped or watched anew
        this._grants = [];  // the mirrors of the Edges sent since the last warp: [[x, y], until]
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
        const until = GLib.get_monotonic_time() + GRANT_US;
        for (const at of mirrors(this._layout, ...pixel))
            this._grants.push([at, until]);
        this._grants.splice(0, this._grants.length - GRANTS);
        this.emit('Edge', '(ii)', pixel);
    }

    // Only to where the program's rule sends the pointer from where it is,
    // or from an edge pixel reported within the last second and since the
    // last warp; else refused, the pointer left where it is.
    warp(x, y) {
        const now = GLib.get_monotonic_time();
        const [px, py] = global.get_pointer();
        const granted = [...mirrors(monitors(), Math.floor(px), Math.floor(py)),
            ...this._grants.filter(([, until]) => until >= now).map(([at]) => at)];
        if (!granted.some(([gx, gy]) => gx === x && gy === y)) {
            throw new Refusal(DENIED, `Warp moves the pointer only from an edge pixel of the primary monitor to ` +
                'where Quellin wraps it, one pixel inside the opposite edge');
        }
        this._grants = [];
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
        this._grants = [];
        if (!on)
            return;
        this._layout = monitors();
        const [list, primary] = this._layout;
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

    // Ctrl+F1 and Ctrl+F2, nothing else; a list with another accelerator
    // grabs none and leaves the grabs as they were.
    grab(list) {
        if (list.n_children() > HOTKEYS.length)
            throw new Refusal(INVALID, `GrabHotkeys takes at most ${HOTKEYS.length} accelerators`);
        const accelerators = [];
        for (let i = 0; i < list.n_children(); i++) {
            const item = list.get_child_value(i);
            // Its size is known without reading it: a long one is never copied.
            const accelerator = item.get_size() <= 32 ? item.unpack() : '';
            if (!HOTKEYS.includes(accelerator))
                throw new Refusal(DENIED, `GrabHotkeys grants only ${HOTKEYS.join(' and ')}`);
            accelerators.push(accelerator);
        }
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
        // The call's arguments as they came, not unpacked: a method reads
        // only what it has checked the size of.
        this._object = Gio.DBus.session.register_object(OBJECT_PATH, interfaceInfo(dir),
            (connection, sender, path, iface, method, params, invocation) => this._method(method, params, invocation),
            null, null);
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
    // are the program's to know and to move, as Wayland keeps them from its
    // other clients. Anyone else is refused before anything is read or done.
    // The bus has checked the arguments' signature against the interface.
    _method(name, params, invocation) {
        try {
            if (!this.client || invocation.get_sender() !== this.client.name) {
                invocation.return_dbus_error(DENIED, `${name} is only for the program that owns ${PROGRAM}`);
                return;
            }
            invocation.return_value(this._answer(name, params));
        } catch (e) {
            if (e instanceof Refusal) {
                invocation.return_dbus_error(e.name, e.message);
                return;
            }
            logError(e, 'Quellin extension');
            invocation.return_dbus_error(`${INTERFACE}.Error.Failed`, `${e}`);
        }
    }

    _answer(name, params) {
        switch (name) {
        case 'GetMonitors':
            return new GLib.Variant('(a(iiii)i)', monitors());
        case 'Warp':
            this.client.warp(...params.deepUnpack());
            return null;
        case 'Watch':
            this.client.watch(params.deepUnpack()[0]);
            return null;
        case 'GrabHotkeys':
            return new GLib.Variant('(ab)', [this.client.grab(params.get_child_value(0))]);
        }
        throw new Error(`no method ${name}`);
    }

    // Each step on its own, so that one that fails leaves none of the
    // others undone: the next enable starts from nothing.
    destroy() {
        guard(() => this._detach())();
        guard(() => Gio.bus_unown_name(this._name))();
        guard(() => Gio.bus_unwatch_name(this._watch))();
        for (const [object, id] of this._signals)
            guard(() => object.disconnect(id))();
        guard(() => Gio.DBus.session.unregister_object(this._object))();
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
        // A lock takes the extension away until the unlock: the program is
        // told so, and tells the user nothing.
        if (Main.sessionMode.isLocked)
            guard(() => this._service?.client?.emit('Locked', '()', []))();
        this._service?.destroy();
        this._service = null;
    }
}

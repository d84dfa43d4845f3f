// The end-to-end suites' eyes inside the compositor, as x11_probe is on X11:
// what a user would see (where the pointer is, which windows there are,
// whether a key combination is free), read here and not through the
// extension under test. Also breaks shell calls on request, to see the
// extension under test survive them. Test code only; never installed.
//
// The same on every shell version: an entry file (entry_legacy.js for GNOME
// Shell 43, entry_module.js for 45 and later) brings Clutter, Gio, Meta,
// Shell and Main into scope, and ../probe.py joins it to this file as the
// probe's extension.js, as the build joins the extension's. So this file
// imports nothing.

// The process of the window an actor belongs to; 0 for none, -1 for the
// shell's own actors.
function pidOf(actor) {
    for (let a = actor; a; a = a.get_parent()) {
        if (a instanceof Meta.WindowActor)
            return Math.max(a.get_meta_window().get_pid(), 0);
    }
    return actor ? -1 : 0;
}

const IFACE = `<node><interface name="io.github.quellin.Probe">
  <method name="Pointer"><arg type="i" direction="out"/><arg type="i" direction="out"/></method>
  <method name="AcceleratorFree"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  <method name="Windows"><arg type="a(sbbiiiiiiiiib)" direction="out"/></method>
  <method name="Motions"><arg type="t" direction="out"/></method>
  <method name="Focus"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="Break"><arg type="s" direction="in"/><arg type="b" direction="in"/></method>
  <method name="Hold"><arg type="s" direction="in"/><arg type="b" direction="in"/><arg type="b" direction="out"/></method>
  <method name="Screenshot"><arg type="s" direction="in"/></method>
  <method name="Presses"><arg type="a(ii)" direction="out"/></method>
  <method name="Keys"><arg type="t" direction="out"/></method>
  <method name="Under"><arg type="i" direction="out"/></method>
  <method name="Covered"><arg type="as" direction="out"/></method>
  <method name="Close"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="Shown"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="Lock"><arg type="b" direction="in"/></method>
  <method name="HoldWhile"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
</interface></node>`;

class Probe {
    constructor() {
        this._saved = new Map();
        this._held = new Map();
        // Every motion the shell has taken in, a push that the screen's edge
        // stops included: the hands wait for it to know their motion arrived.
        this._motions = 0;
        this._tracker = global.backend?.get_cursor_tracker?.() ?? Meta.CursorTracker.get_for_display(global.display);
        this._trackerId = this._tracker.connect('position-invalidated', () => this._motions++);
        // The button presses and key presses the shell itself handles (not
        // those it passes to a window): the source's process, and the one
        // under the pointer.
        this._presses = [];
        this._keys = 0;
        this._eventId = global.stage.connect('captured-event', (actor, event) => {
            if (event.type() === Clutter.EventType.BUTTON_PRESS)
                this._presses.push([pidOf(global.stage.get_event_actor?.(event) ?? event.get_source()), this.Under()]);
            else if (event.type() === Clutter.EventType.KEY_PRESS)
                this._keys++;
            return Clutter.EVENT_PROPAGATE;
        });
    }

    // The session mode of a locked screen, on or off, as the screen shield
    // pushes it: GNOME Shell disables the extensions that do not list it
    // (this probe does) and enables them again at the unlock.
    Lock(on) {
        if (on)
            Main.sessionMode.pushMode('unlock-dialog');
        else if (Main.sessionMode.currentMode === 'unlock-dialog')
            Main.sessionMode.popMode('unlock-dialog');
    }

    // Gives the keyboard focus to that process's window, as a click on it
    // would; false when it has none.
    Focus(pid) {
        const window = global.display.list_all_windows().find(w => w.get_pid() === pid);
        if (!window)
            return false;
        window.activate(global.get_current_time());
        return true;
    }

    Presses() {
        const out = this._presses;
        this._presses = [];
        return out;
    }

    Keys() {
        return this._keys;
    }

    // Picked at the pointer as the stage picks the actor a press goes to
    // (GNOME Shell 50 has no seat pointer device to ask for its actor), from
    // the shell's own reading of the pointer even while Break has broken it.
    Under() {
        const [x, y] = (this._saved.get('pointer') ?? global.get_pointer).call(global);
        return pidOf(global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, x, y));
    }

    // What of the shell's own shows over the windows or takes the next
    // click: the overview, a panel menu, a notification's banner, a modal
    // dialog, the pointer hidden; empty when nothing.
    Covered() {
        const out = [];
        if (Main.overview.visible || Main.overview.animationInProgress)
            out.push('overview');
        if (Main.panel.menuManager.activeMenu)
            out.push('menu');
        if (Main.messageTray._banner)
            out.push(`banner ${Main.messageTray._banner.title ?? ''}`);
        if (Main.modalCount > 0)
            out.push(`modal ${Main.modalCount}`);
        const grab = global.stage.get_grab_actor();
        if (grab)
            out.push(`grab ${grab.constructor.name} ${grab.name ?? ''}`);
        // A hidden pointer (none has moved yet) gives no window the
        // pointer's focus: a press then reaches no window.
        if (!this._tracker.get_pointer_visible())
            out.push('pointer hidden');
        return out;
    }

    // Whether that process's window shows as it will stay: on the stage at
    // its full size and opacity, the shell's animation of its appearing
    // over (while it runs, the window is drawn smaller, and a click at the
    // window's place is a click beside what shows).
    Shown(pid) {
        const window = global.display.list_all_windows().find(w => w.get_pid() === pid);
        const actor = window?.get_compositor_private();
        return !!actor && actor.is_mapped() && actor.opacity === 255 &&
            actor.scale_x === 1 && actor.scale_y === 1 && !actor.get_transition('scale-x') &&
            !actor.get_transition('opacity');
    }

    // Asks that process's window to close, as its title bar's close does;
    // false when it has none.
    Close(pid) {
        const window = global.display.list_all_windows().find(w => w.get_pid() === pid);
        if (!window)
            return false;
        window.delete(global.get_current_time());
        return true;
    }

    // Holds the key combination for as long as that bus name has an owner:
    // another program's hold, which ends with that program.
    HoldWhile(accelerator, name) {
        if (!this.Hold(accelerator, true))
            return false;
        const watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, name, Gio.BusNameWatcherFlags.NONE,
            null, () => {
                Gio.bus_unwatch_name(watch);
                this.Hold(accelerator, false);
            });
        return true;
    }

    Motions() {
        return this._motions;
    }

    Pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }

    // Free when nobody holds it: then our own grab succeeds, and is undone.
    AcceleratorFree(accelerator) {
        const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
        if (action === Meta.KeyBindingAction.NONE)
            return false;
        global.display.ungrab_accelerator(action);
        return true;
    }

    // Holds the key combination (or lets it go) as another program would
    // through the shell's GrabAccelerator: the key then goes to the holder
    // and not to the focused window. False when it could not be had.
    Hold(accelerator, on) {
        if (on && !this._held.has(accelerator)) {
            const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
            if (action === Meta.KeyBindingAction.NONE)
                return false;
            this._held.set(accelerator, action);
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action),
                Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW);
        } else if (!on && this._held.has(accelerator)) {
            const action = this._held.get(accelerator);
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
            global.display.ungrab_accelerator(action);
            this._held.delete(accelerator);
        }
        return true;
    }

    // Title, above, X11 (not Wayland), the frame, the client area, the
    // process (0 when unknown) and whether it has the keyboard focus.
    Windows() {
        return global.display.list_all_windows().map(w => {
            const r = w.get_frame_rect();
            const c = w.frame_rect_to_client_rect(r);
            return [w.get_title() ?? '', w.is_above(), w.get_client_type() === Meta.WindowClientType.X11,
                r.x, r.y, r.width, r.height, c.x, c.y, c.width, c.height, Math.max(w.get_pid(), 0),
                w.has_focus()];
        });
    }

    // Makes a shell call throw (or work again): "pointer" is global.get_pointer,
    // "grab" global.display.grab_accelerator, "monitors" global.display.get_n_monitors.
    Break(what, broken) {
        const targets = {
            pointer: [global, 'get_pointer'],
            grab: [global.display, 'grab_accelerator'],
            monitors: [global.display, 'get_n_monitors'],
        };
        if (!(what in targets))
            throw new Error(`nothing to break called ${what}`);
        const [object, name] = targets[what];
        if (broken && !this._saved.has(what)) {
            this._saved.set(what, object[name]);
            object[name] = () => {
                throw new Error(`probe broke ${name}`);
            };
        } else if (!broken && this._saved.has(what)) {
            delete object[name];
            this._saved.delete(what);
        }
    }

    ScreenshotAsync([path], invocation) {
        const file = Gio.File.new_for_path(path);
        const stream = file.replace(null, false, Gio.FileCreateFlags.NONE, null);
        new Shell.Screenshot().screenshot(false, stream, (o, res) => {
            try {
                o.screenshot_finish(res);
                stream.close(null);
                invocation.return_value(null);
            } catch (e) {
                invocation.return_dbus_error('io.github.quellin.Probe.Error', `${e}`);
            }
        });
    }
}

class ProbeExtension {
    enable() {
        this._probe = new Probe();
        this._object = Gio.DBusExportedObject.wrapJSObject(IFACE, this._probe);
        this._object.export(Gio.DBus.session, '/io/github/quellin/Probe');
        // The shell opens on the overview; the tests want the desktop, as a
        // user who has started working sees it. The name is taken after
        // that, so that whoever waits for it finds the shell ready.
        const own = () => {
            const ready = () => {
                this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, 'io.github.quellin.Probe',
                    Gio.BusNameOwnerFlags.NONE, null, null);
            };
            // Until the overview has gone it is modal and takes the clicks.
            if (Main.overview.visible) {
                this._hidden = Main.overview.connect('hidden', () => {
                    Main.overview.disconnect(this._hidden);
                    this._hidden = 0;
                    ready();
                });
                Main.overview.hide();
            } else {
                ready();
            }
        };
        if (Main.layoutManager._startingUp)
            this._startup = Main.layoutManager.connect('startup-complete', own);
        else
            own();
    }

    disable() {
        for (const what of ['pointer', 'grab', 'monitors'])
            this._probe.Break(what, false);
        for (const accelerator of [...this._probe._held.keys()])
            this._probe.Hold(accelerator, false);
        this._probe._tracker.disconnect(this._probe._trackerId);
        global.stage.disconnect(this._probe._eventId);
        if (this._startup)
            Main.layoutManager.disconnect(this._startup);
        if (this._hidden)
            Main.overview.disconnect(this._hidden);
        if (this._name)
            Gio.bus_unown_name(this._name);
        this._object.unexport();
        this._object = null;
        this._probe = null;
    }
}

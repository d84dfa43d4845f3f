#!/usr/bin/python3
"""Lays out the running GNOME Shell's monitors anew through mutter's
DisplayConfig (a temporary configuration): side by side from the left, in
the order the shell lists them, each at the supported scale nearest to the
one asked for, the primary kept; with --own-pixels or --logical, laid out
in the monitors' own pixels or in logical ones where the shell lets that
be chosen (GNOME Shell 50, whose layout is logical from its start; 43 and
48 keep the one they started with). Prints the scales applied, one a line.
Monitors placed elsewhere, made primary or left out: the harness's lay_out.

Usage: layout.py [--own-pixels|--logical] [SCALE]   (SCALE 1 if not given)
"""
import sys

from gi.repository import Gio, GLib

DC = "org.gnome.Mutter.DisplayConfig"
LOGICAL_LAYOUT, OWN_PIXELS = 1, 2
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(method, args=None):
    return bus.call_sync(DC, "/org/gnome/Mutter/DisplayConfig", DC, method, args, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


args = sys.argv[1:]
mode_asked = {"--own-pixels": OWN_PIXELS, "--logical": LOGICAL_LAYOUT}.get(args[0]) if args else None
if mode_asked:
    args.pop(0)
sys.argv[1:] = args
serial, monitors, logical, properties = call("GetCurrentState")
mode = properties.get("layout-mode")
options = {}
if mode_asked and properties.get("supports-changing-layout-mode"):
    mode = mode_asked
    options["layout-mode"] = GLib.Variant("u", mode)
wanted = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
current = {}
for (connector, *_), modes, _ in monitors:
    for mode_id, width, height, _rate, _preferred, scales, mode_properties in modes:
        if mode_properties.get("is-current"):
            current[connector] = (mode_id, width, scales)
configs, applied, x = [], [], 0
for _x, _y, _scale, transform, was_primary, (first, *_), _ in logical:
    mode_id, width, scales = current[first[0]]
    scale = min(scales, key=lambda s: abs(s - wanted))
    configs.append((x, 0, scale, transform, was_primary, [(first[0], mode_id, {})]))
    applied.append(scale)
    x += round(width / scale) if mode == LOGICAL_LAYOUT else width
call("ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, configs, options)))
print("\n".join("%.4f" % s for s in applied))

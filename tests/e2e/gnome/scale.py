#!/usr/bin/python3
"""Gives every monitor of the running GNOME Shell the supported scale
nearest to the one asked for, through mutter's DisplayConfig (a temporary
configuration, side by side from the left), and prints the scales applied,
one a line.

Usage: scale.py SCALE
"""
import sys

from gi.repository import Gio, GLib

DC = "org.gnome.Mutter.DisplayConfig"
LOGICAL_LAYOUT = 1  # else the monitors' own pixels
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(method, args=None):
    return bus.call_sync(DC, "/org/gnome/Mutter/DisplayConfig", DC, method, args, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


serial, monitors, logical, properties = call("GetCurrentState")
wanted = float(sys.argv[1])
current = {}
for (connector, *_), modes, _ in monitors:
    for mode_id, width, height, _rate, _preferred, scales, mode_properties in modes:
        if mode_properties.get("is-current"):
            current[connector] = (mode_id, width, scales)
configs, applied, x = [], [], 0
for _x, _y, _scale, transform, primary, (first, *_), _ in logical:
    mode_id, width, scales = current[first[0]]
    scale = min(scales, key=lambda s: abs(s - wanted))
    configs.append((x, 0, scale, transform, primary, [(first[0], mode_id, {})]))
    applied.append(scale)
    x += round(width / scale) if properties.get("layout-mode") == LOGICAL_LAYOUT else width
call("ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, configs, {})))
print("\n".join("%.4f" % s for s in applied))

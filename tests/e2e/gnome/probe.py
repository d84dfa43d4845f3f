#!/usr/bin/env python3
"""The test probe for one GNOME Shell, as a folder the shell loads as it is:
its extension.js is the entry file of the shell's kind (probe/entry_legacy.js
for GNOME Shell 43, probe/entry_module.js for 45 and later) followed by
probe/core.js, and its metadata.json lists only the shell versions of that
kind, as gnome/join.cmake makes the extension.

    probe.py OUT [VERSION]   writes the probe for GNOME Shell VERSION (the
                             major number; by default the one
                             `gnome-shell --version` names) into OUT"""
import json
import os
import subprocess
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe")


def shell_version():
    """The major version of the GNOME Shell on the PATH: 43, 48, ..."""
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True, check=True).stdout
    # "GNOME Shell 48.7", "GNOME Shell 43.9", "GNOME Shell 50.rc"
    return int(out.split()[-1].split(".")[0])


def variant(version):
    """The kind of extension a shell of that major version loads: a legacy
    script up to 44, an ES module from 45."""
    return "legacy" if version < 45 else "module"


def write(out, version):
    """Makes OUT the probe for that shell version; returns OUT."""
    kind = variant(version)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(HERE, f"entry_{kind}.js")) as f:
        entry = f.read()
    with open(os.path.join(HERE, "core.js")) as f:
        core = f.read()
    with open(os.path.join(out, "extension.js"), "w") as f:
        f.write(f"// Made by tests/e2e/gnome/probe.py from probe/entry_{kind}.js and probe/core.js.\n{entry}\n{core}")
    with open(os.path.join(HERE, "metadata.json")) as f:
        metadata = json.load(f)
    metadata["shell-version"] = [v for v in metadata["shell-version"] if variant(int(v)) == kind]
    with open(os.path.join(out, "metadata.json"), "w") as f:
        json.dump(metadata, f, indent=2)
        f.write("\n")
    return out


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else shell_version())

"""The extension for GNOME Shell 45 and later as users get it: the zip that
scripts/package.sh gnome makes, installed with gnome-extensions install into
a headless GNOME Shell 48 inside a Debian 13 root (scripts/debian.sh), where
the program built there uses it. The steps are tests/e2e/gnome_module_checks.sh,
run inside the root; this file makes the root, the zip and the build, and
reads the steps' PASS and FAIL lines. QUELLIN_GNOME_SUITE=forky runs the same
in Debian's next release (GNOME Shell 50)."""
import os
import shutil
import subprocess

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SUITE = os.environ.get("QUELLIN_GNOME_SUITE", "trixie")

# Not yet among the tests scripts/test.sh runs: the window's frame is still
# placed off centre under GNOME Shell 48.
pytestmark = [pytest.mark.gnome_root, pytest.mark.slow]


def bash(script, **env):
    """Runs the script with scripts/lib.sh and scripts/debian.sh sourced, in
    the work tree; its output, or the test fails with it."""
    done = subprocess.run(["bash", "-c", "source scripts/lib.sh && source scripts/debian.sh && " + script],
                          cwd=ROOT, env={**os.environ, **env}, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=1800)
    return done.returncode, done.stdout


@pytest.fixture(scope="module")
def gnome_root():
    """A fresh root of the suite with its GNOME Shell, and the program and
    both variants of the extension built inside it (build/gnome-SUITE)."""
    if os.geteuid() != 0 or not shutil.which("mmdebstrap"):
        pytest.skip("Debian roots need root and mmdebstrap (scripts/debian.sh)")
    status, out = bash(f'root=$(quellin_debian_root {SUITE} gnome-zip-{SUITE} '
                       f'$(quellin_debian_packages {SUITE} gnome build) fonts-wqy-microhei) && echo "$root"')
    assert status == 0, out
    root = out.strip().splitlines()[-1]
    build = f"build/gnome-{SUITE}"
    status, out = bash(f'quellin_debian_run {root} /bin/sh -c "cmake --preset linux -B {build} >/dev/null && '
                       f'cmake --build {build} --target quellin quellin_gnome_extension -j4 >/dev/null"')
    assert status == 0, out
    yield root, build
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="module")
def extension_zip():
    status, out = bash("scripts/package.sh gnome")
    assert status == 0, out
    return out.strip().splitlines()[-1]


def test_the_zip_is_what_extensions_gnome_org_takes(extension_zip):
    import json
    import zipfile
    with zipfile.ZipFile(os.path.join(ROOT, extension_zip)) as z:
        assert sorted(z.namelist()) == ["extension.js", "io.github.quellin.Shell.xml", "metadata.json"]
        metadata = json.loads(z.read("metadata.json"))
        script = z.read("extension.js").decode()
    assert {"uuid", "name", "description", "url", "shell-version"} <= set(metadata)
    assert metadata["uuid"] == "quellin@quellin.github.io"
    assert metadata["shell-version"] == [str(v) for v in range(45, 51)]
    # An ES module: the shell's modules imported, no legacy import left.
    assert "export default class" in script and "imports.gi" not in script


def test_installed_from_the_zip_it_works_for_the_program_alone(gnome_root, extension_zip):
    root, build = gnome_root
    status, out = bash(f"quellin_debian_run {root} bash tests/e2e/gnome_module_checks.sh "
                       f"{extension_zip} {build}/gnome/legacy {build}",
                       QUELLIN_DEBIAN_TMP="private", QUELLIN_DEBIAN_NET="private")
    print(out)
    failed = [line for line in out.splitlines() if line.startswith("FAIL")]
    assert not failed and status == 0, "\n".join(failed) or out[-2000:]

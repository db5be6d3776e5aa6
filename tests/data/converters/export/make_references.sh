#!/usr/bin/env bash
# Makes and checks the export reference files of this folder once: installs
# the outside tools (Debian packages python3-ezdxf, admesh, python3-stl,
# python3-scipy; needed only here, never by the tests), builds export-run and
# gcode-run, and runs check_references.py and make_delaunay_references.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
apt-get install -y --no-install-recommends --no-upgrade python3-ezdxf admesh python3-stl python3-scipy >/dev/null
source "$root/scripts/env.sh"
cmake --build "$root/build" -j "$KORV_JOBS" --target export-run gcode-run >&2
/usr/bin/python3 "$here/make_delaunay_references.py"
/usr/bin/python3 "$here/check_references.py" "$root/build/bin/export-run" "$root/build/bin/gcode-run"

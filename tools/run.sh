#!/usr/bin/env bash
# The run command: installs what is missing, builds the release client and runs
# it. Arguments go to the client; with none it runs the sample game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh >&2
export CCACHE_BASEDIR="$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >&2
exec build/release/proj.linux/velmo "$@"

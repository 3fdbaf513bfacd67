#!/usr/bin/env bash
# The run command: installs what is missing, builds the release client and runs
# it. Arguments go to the client; without --resources it runs the sample game.
# The build runs in the checkout; the client starts where the command was
# typed, so relative paths (--resources ., --screenshot shot.png) mean what
# they mean there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

(
  cd "$root"
  bash tools/install-deps.sh client >&2
  export CCACHE_BASEDIR="$root"
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" >&2
)
client="$root/build/release/proj.linux/velmo"
# Without --resources the client runs the sample bundle.
for arg in "$@"; do
  if [ "$arg" = "--resources" ]; then
    exec "$client" "$@"
  fi
done
exec "$client" --resources "$root/samples" "$@"

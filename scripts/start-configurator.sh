#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the configurator in a virtual X display (xvfb-run)." >&2
    exec xvfb-run -a build/configurator/configurator "$@"
fi
exec build/configurator/configurator "$@"

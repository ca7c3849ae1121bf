#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds the helper and runs a dictation with the
# demo parent: into your own focused editor on a desktop, or on a headless desktop without one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target dictation-helper
exec /usr/bin/python3 tools/demo_parent.py --helper build/dev/src/platform/linux/dictation-helper --out build/demo

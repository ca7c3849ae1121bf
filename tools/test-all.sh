#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: the unit and protocol tiers
# on the simulated desktop (also under AddressSanitizer and UBSan), and the end-to-end tier on a
# real headless desktop that each test brings up and tears down itself.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
jobs=$(nproc)

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" --timeout 600

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs" --timeout 600
bash tools/fuzz.sh seconds 30

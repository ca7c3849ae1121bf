#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: the unit and protocol tiers
# on the simulated desktop (also under AddressSanitizer and UBSan), and the end-to-end tier on a
# real headless desktop that each test brings up and tears down itself; and the code's style
# (tools/check-style.sh: clang-format's layout, clang-tidy's checks). Then the build, unit,
# protocol and package tiers once more on Debian 13 and Debian testing, each inside a chroot of its
# own release, whose package is installed into a clean chroot of that release and started there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
jobs=$(nproc)

cmake --preset dev
cmake --build --preset dev -j "$jobs"
bash tools/check-style.sh
ctest --preset dev -j "$jobs" --timeout 600 -LE style

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs" --timeout 600
bash tools/fuzz.sh seconds 30

bash tools/release-chroot.sh trixie forky

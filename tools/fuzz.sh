#!/usr/bin/env bash
# Builds the fuzz targets and runs each one from the seed corpus.
#   tools/fuzz.sh                 a bounded run of every target (CI)
#   tools/fuzz.sh runs 10000000   a long run: that many inputs per target
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-seconds}
amount=${2:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

artifacts=build/fuzz/artifacts  # what a target finds (crash-*, slow-unit-*) lands here
mkdir -p "$artifacts"
for target in protocol settings hotkey; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$target/." "$work/"
  if [ "$mode" = runs ]; then limit=(-runs="$amount"); else limit=(-max_total_time="$amount"); fi
  echo "fuzz_$target: ${limit[*]}"
  "build/fuzz/fuzz/fuzz_$target" "${limit[@]}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$work" 2>&1 | tail -n 12
  rm -rf "$work"
done

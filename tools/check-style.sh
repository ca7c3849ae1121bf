#!/usr/bin/env bash
# Holds the code to the style its tools keep: the layout of .clang-format on every C++ file the
# project owns, and the checks of .clang-tidy on the sources under src/. clang-tidy reads the
# compile_commands.json of a configured build (the dev one unless told another), so run this after
# `cmake --preset dev` and its build. Fails, naming each file and finding, when either part does.
#   tools/check-style.sh [BUILD_DIR]     BUILD_DIR relative to the checkout, or absolute
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/dev}
jobs=$(nproc)
status=0

# The owned files are those git tracks or would track: build trees are ignored, so never read.
mapfile -t owned < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  while read -r file; do [ -f "$file" ] && printf '%s\n' "$file"; done)
if [ "${#owned[@]}" = 0 ]; then
  echo "check-style: no C++ file found: run it in a git checkout of the project"
  exit 1
fi
if ! format_out=$(printf '%s\0' "${owned[@]}" | xargs -0 clang-format-14 --dry-run --Werror 2>&1); then
  printf '%s\n' "$format_out"
  echo "check-style: these files are not laid out as .clang-format says (clang-format-14 -i FILE fixes them):"
  printf '%s\n' "$format_out" | sed -n -E 's/^([^ :]+):[0-9]+:[0-9]+: error: .*/  \1/p' | sort -u
  status=1
fi

db=$build/compile_commands.json
if [ ! -f "$db" ]; then
  echo "check-style: $db is missing: configure the build first (cmake --preset dev)"
  exit 1
fi
mapfile -t sources < <(python3 -c '
import json, sys
mine = sys.argv[2] + "/src/"
print("\n".join(sorted({entry["file"] for entry in json.load(open(sys.argv[1])) if entry["file"].startswith(mine)})))
' "$db" "$root")
if [ "${#sources[@]}" = 0 ]; then
  echo "check-style: $db names no source under src/: configure that build from this checkout"
  exit 1
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Findings in headers count only for the project's own src/, wherever the checkout lies.
header_filter="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/src/"
# -w: the compiler's own warnings are gcc's to hold (-Werror in the build); clang's differ.
printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 1 sh -c '
  clang-tidy-14 -p "$2" --quiet --header-filter="$3" --extra-arg=-w "$4" >"$1/$(printf %s "$4" | tr / _).log" 2>&1 ||
    echo "$4" >>"$1/failed"
' sh "$logs" "$build" "$header_filter" || true
if [ -f "$logs/failed" ]; then
  # Each finding once, with its code and notes, though every source including its header reports it.
  awk '
    FNR == 1 { keep = 1 }
    /^[0-9]+ (warning|error)s?( and [0-9]+ (warning|error)s?)? generated\.$/ { next }
    /^[^ ]+:[0-9]+:[0-9]+: (warning|error): / { keep = !($0 in seen); seen[$0] = 1 }
    keep { print }
  ' "$logs"/*.log | sed "s|^$root/||"
  echo "check-style: clang-tidy (.clang-tidy) fails on these sources, for the findings above:"
  sed "s|^$root/|  |" "$logs/failed" | sort
  status=1
fi

if [ "$status" = 0 ]; then
  echo "check-style: ${#owned[@]} files laid out as .clang-format says, ${#sources[@]} sources pass clang-tidy" \
    "(${SECONDS}s on $jobs cores)"
fi
exit "$status"

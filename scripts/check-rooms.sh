#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Holds every include of src/ to the rooms declared in CMake (pagecast_room, cmake/Rooms.cmake):
# a file in a folder that declares no room, the platform including the program, a folder
# including a platform room it does not declare, and files of one room that include each other
# in a loop all fail. Usage: scripts/check-rooms.sh [CHECKOUT]   (default: this one)
set -euo pipefail
root=$(realpath "${1:-$(dirname "$0")/..}")
cd "$root"

# The declarations: "FOLDER ROOM..." a line, from every pagecast_room(...) call, across lines.
declare -A may_include=()
while read -r folder rooms; do
  # The rooms it links without including them are no leave to include them.
  rooms=${rooms%%LINKS*}
  may_include[$folder]=" $folder ${rooms#MAY_INCLUDE} "
done < <(find src -name CMakeLists.txt -print0 | xargs -0 cat |
  sed 's/#.*//' | tr '\n' ' ' | grep -o 'pagecast_room([^)]*)' |
  sed 's/pagecast_room(\(.*\))/\1/; s/[[:space:]]\+/ /g; s/^ //')

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while IFS= read -r file; do
  folder=${file#src/}
  folder=${folder%/*}
  if [ -z "${may_include[$folder]+set}" ]; then
    fail "$file: src/$folder declares no room (pagecast_room in its CMakeLists.txt)"
    continue
  fi
  stem=${file%.*}
  while IFS=: read -r line include; do
    # A name without a folder is beside the file.
    [[ "$include" == */* ]] || include="$folder/$include"
    target=${include%/*}
    if [[ "$folder" == platform/* && "$target" != platform/* ]]; then
      fail "$file:$line: the platform includes the program's $include"
    elif [[ "$target" == platform/* && "${may_include[$folder]}" != *" $target "* ]]; then
      fail "$file:$line: $folder includes $include, and declares no include of $target"
    fi
    # Files of one room, a source and its header as one: which includes which.
    if [ "$target" = "$folder" ] && [ "src/${include%.*}" != "$stem" ]; then
      echo "$stem src/${include%.*}" >> "$edges"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find src \( -name '*.cpp' -o -name '*.h' \) | sort)

if ! loops=$(tsort "$edges" 2>&1 >/dev/null); [ -n "${loops}" ]; then
  fail "files of one room include each other in a loop:"$'\n'"$(grep -v 'input contains a loop' <<<"$loops")"
fi

if [ "$failures" -ne 0 ]; then
  echo "rooms: $failures include(s) or loop(s) against the rooms declared"
  exit 1
fi
echo "rooms: every include of src/ keeps to the rooms its folder declares, without loops"

#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fails when a room of the platform includes a room above it, or the platform includes the
# program. Each room lists the rooms it may include (itself always); a room above is one that is
# not listed.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_include=(
  [kernel]=""
  [com]="kernel"
  [confine]="kernel"
  [user]="com kernel"
  [framework]="user com kernel"
  [ghostscript]="confine kernel"
  [libreoffice/keeper]="kernel"
  [libreoffice/document]="kernel"
  [libreoffice/process]="libreoffice/keeper libreoffice/document confine kernel"
  [libreoffice/profile]="libreoffice/process libreoffice/keeper kernel"
  [libreoffice/guard]="confine kernel"
  [libreoffice/uno]="libreoffice/profile libreoffice/process libreoffice/document confine kernel"
  [libreoffice/servers]="libreoffice/uno libreoffice/profile libreoffice/process libreoffice/document com confine kernel"
  [window]="user com kernel"
)

failures=0
while IFS= read -r file; do
  relative=${file#src/platform/}
  room=${relative%/*}
  if [ -z "${may_include[$room]+set}" ]; then
    echo "$file: in no room of the platform (add its folder to scripts/check-rooms.sh)"
    failures=$((failures + 1))
    continue
  fi
  allowed=" $room ${may_include[$room]} "
  while IFS=: read -r line include; do
    target=${include#platform/}
    if [ "$target" = "$include" ]; then
      echo "$file:$line: the platform includes the program's $include"
      failures=$((failures + 1))
      continue
    fi
    target_room=${target%/*}
    if [[ "$allowed" != *" $target_room "* ]]; then
      echo "$file:$line: room $room includes $include from room $target_room above it"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(git ls-files 'src/platform/*.cpp' 'src/platform/*.h')

if [ "$failures" -ne 0 ]; then
  echo "rooms: $failures include(s) against the layout"
  exit 1
fi
echo "rooms: every platform include stays in its room or below"

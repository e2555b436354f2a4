#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The room check on a copy of src/: it passes as the code stands, and fails, naming the break, on
# each kind of break put into the copy one at a time.
# Usage: check-rooms-test.sh CHECKOUT
set -euo pipefail
checkout=$(realpath "$1")
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$checkout/src" "$copy/src"
check() { "$checkout/scripts/check-rooms.sh" "$copy"; }

check >/dev/null || { echo "the check fails on the code as it stands"; exit 1; }

failures=0
# Puts the line at the top of the file, expects the check to fail saying the text, and undoes it.
expect_break() {
  local file=$copy/src/$1 line=$2 said=$3
  cp "$file" "$copy/saved"
  sed -i "2i $line" "$file"
  if output=$(check 2>&1); then
    echo "FAIL: passes with '$line' in $1"
    failures=$((failures + 1))
  elif ! grep -qF "$said" <<<"$output"; then
    echo "FAIL: '$line' in $1 is refused without '$said':"$'\n'"$output"
    failures=$((failures + 1))
  fi
  mv "$copy/saved" "$file"
}

expect_break platform/kernel/Trace.cpp '#include "platform/libreoffice/uno/UnoSession.h"' \
  'platform/kernel includes platform/libreoffice/uno/UnoSession.h'
expect_break platform/libreoffice/keeper/OfficeKeeper.cpp \
  '#include "platform/libreoffice/profile/ProfileSlot.h"' 'declares no include of platform/libreoffice/profile'
expect_break raster/WholeJpeg.cpp '#include "platform/confine/Landlock.h"' \
  'raster includes platform/confine/Landlock.h'
# Linked is not leave to include.
expect_break raster/WholeJpeg.cpp '#include "platform/ghostscript/GhostscriptChild.h"' \
  'raster includes platform/ghostscript/GhostscriptChild.h'
expect_break platform/kernel/Trace.cpp '#include "job/ConvertDocument.h"' \
  "the platform includes the program's job/ConvertDocument.h"
expect_break platform/libreoffice/profile/KeptProfile.cpp \
  '#include "platform/libreoffice/profile/ProfileSlot.h"' 'include each other in a loop'

# A folder that declares no room.
mkdir "$copy/src/platform/stray"
printf '#pragma once\n' > "$copy/src/platform/stray/Stray.h"
if output=$(check 2>&1) || ! grep -qF 'src/platform/stray declares no room' <<<"$output"; then
  echo "FAIL: a folder without a room is not refused:"$'\n'"$output"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "the room check refuses each kind of break"
exit "$failures"

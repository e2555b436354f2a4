#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The installed layout, staged with DESTDIR under a /usr prefix: the files where they belong, and
# the staged program, in a folder its user cannot write, converting a PDF and a Word document.
# Arguments: the build folder, the make_test_pdf program, the fixtures folder.
set -euo pipefail
build=$1
make_test_pdf=$2
fixtures=$3

fail() {
  echo "installed-layout: $*" >&2
  exit 1
}

work=$(mktemp -d)
account=""
cleanup() {
  chmod -R u+w "$work"
  rm -rf "$work"
  if [ -n "$account" ]; then userdel "$account" 2>/dev/null || true; fi
}
trap cleanup EXIT
chmod 755 "$work"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

found=$(cd "$stage" && find . -type f | sort | tr '\n' ' ')
expected="./usr/bin/pagecast ./usr/lib/pagecast/pagecast-office-files.so \
./usr/lib/pagecast/pagecast-office.so ./usr/lib/pagecast/pagecast-parser \
./usr/lib/pagecast/pagecast-window.so ./usr/share/doc/pagecast/ARCHITECTURE.md \
./usr/share/doc/pagecast/README.md ./usr/share/doc/pagecast/copyright \
./usr/share/man/man1/pagecast.1.gz ./usr/share/pagecast/fonts.conf "
[ "$found" = "$expected" ] || fail "installed: $found"
if command -v groff >/dev/null && command -v preconv >/dev/null; then
  warnings=$(gzip -dc "$stage/usr/share/man/man1/pagecast.1.gz" | preconv |
    groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "manual page: $warnings"
fi

mkdir -p "$work"/{home,tmp,pdf,office,pictures}
"$make_test_pdf" "$work/sample.pdf" 2
cp "$fixtures/report.docx" "$work/"
chmod 644 "$work/sample.pdf" "$work/report.docx"
# An ordinary user who cannot write beside the program: a local account made here when root runs
# this; otherwise the user, with the staged tree made read-only.
user_run=()
if [ "$(id -u)" -eq 0 ]; then
  account="pcinst$$"
  useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group \
    "$account" || fail "no local account could be made"
  chown "$account:$account" "$work"/{home,tmp,pdf,office,pictures}
  user_run=(setpriv --reuid="$account" --regid="$account" --init-groups)
  if ! "${user_run[@]}" test -r "$work/sample.pdf"; then
    echo "installed-layout: skipped, the account cannot reach $work: a folder above it is closed"
    exit 77
  fi
else
  chmod -R a-w "$stage"
fi
uid=$("${user_run[@]}" id -u)
# A clean environment, but for the sanitizers' settings when the suite runs under them.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp")
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  [ -z "${!name:-}" ] || clean_env+=("$name=${!name}")
done
as_user() {
  "${user_run[@]}" "${clean_env[@]}" "$@"
}
# LibreOffice's shared extension cache, as a LibreOffice that root runs under umask 077 leaves it:
# root's alone. Other users must convert all the same. Made in a mount namespace of the run's own.
spool=/var/spool/libreoffice/uno_packages
as_user_after_root() {
  if [ "$(id -u)" -eq 0 ] && [ -d "$spool" ] && unshare --mount true 2>/dev/null; then
    unshare --mount --propagation private /bin/sh -c "mount -t tmpfs -o mode=755 none $spool &&
      mkdir -m 755 $spool/cache && mkdir -m 700 $spool/cache/uno_packages && exec \"\$@\"" \
      sh "${user_run[@]}" "${clean_env[@]}" "$@"
  else
    as_user "$@"
  fi
}
program=$stage/usr/bin/pagecast

as_user "$program" "$work/sample.pdf" "$work/pdf" 0 1 36 || fail "the PDF: exit $?"
[ "$(ls "$work/pdf" | tr '\n' ' ')" = "_001.jpg _002.jpg " ] || fail "the PDF's pictures"
as_user_after_root "$program" "$work/report.docx" "$work/office" 1 1 36 || fail "the Word document: exit $?"
[ -s "$work/office/report.pdf" ] && [ -s "$work/office/_001.jpg" ] ||
  fail "the Word document's PDF and pictures"
as_user "$program" "$work/report.docx" "$work/pictures" 0 1 36 || fail "pictures only: exit $?"
[ -s "$work/pictures/_001.jpg" ] && [ ! -e "$work/pictures/report.pdf" ] || fail "pictures only"
[ ! -e "$stage/usr/bin/Temp" ] || fail "a Temp folder beside a program its user cannot write to"
[ -d "$work/tmp/user-$uid/Pagecast" ] || fail "no Pagecast folder in the user's temporary folder"
[ -z "$(ls -A "$work/tmp/user-$uid/Pagecast")" ] || fail "the intermediate PDF was left"

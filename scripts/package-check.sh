#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the Debian package, checks it with lintian, installs it with dpkg as a user's machine
# would, converts a PDF and a Word document as an ordinary user, removes the package, and checks
# that nothing of it is left.
# As root, or through sudo, on a machine where pagecast is not installed (CI's clean machine).
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

fail() {
  echo "package-check: $*" >&2
  exit 1
}

scripts/build.sh
rm -f build/pagecast_*.deb
(cd build && cpack -G DEB >/dev/null)
made=(build/pagecast_*_amd64.deb)
[ -f "${made[0]}" ] || fail "cpack made no package"
package=${made[0]}
version=$(dpkg-deb -f "$package" Version)
changelog_version=$(dpkg-deb --fsys-tarfile "$package" |
  tar -xOf - ./usr/share/doc/pagecast/changelog.Debian.gz | gzip -dc |
  sed -n '1s/^pagecast (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is for '$changelog_version', the package is $version:" \
    "add an entry to cmake/debian/changelog"

# Debian's own checks of a package: no error, and no warning either. Lintian is meant to run as
# an ordinary user, so as nobody when this runs as root.
command -v lintian >/dev/null || fail "no lintian: scripts/install-deps.sh installs it"
lint=$(mktemp -d)
cp "$package" "$lint/"
lint_run=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$lint"
  lint_run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
lint_status=0
"${lint_run[@]}" env -i PATH=/usr/bin:/bin HOME="$lint" TMPDIR="$lint" \
  lintian --fail-on error,warning "$lint/${package##*/}" || lint_status=$?
rm -rf "$lint"
[ "$lint_status" -eq 0 ] || fail "lintian finds fault with $package"
dpkg-query -W -f='${Status}' pagecast 2>/dev/null | grep -q 'ok installed' &&
  fail "pagecast is installed already; remove it first"

# What the package depends on, from the distribution; then the package itself, by dpkg.
depends=$(dpkg-deb -f "$package" Depends)
if ! "${apt_get[@]}" satisfy -y -qq --no-install-recommends "$depends" >/dev/null; then
  "${apt_get[@]}" update -qq
  "${apt_get[@]}" satisfy -y -qq --no-install-recommends "$depends" >/dev/null
fi
"${as_root[@]}" dpkg -i "$package" >/dev/null
installed=$(dpkg-query -L pagecast)

work=$(mktemp -d)
account=""
cleanup() {
  "${as_root[@]}" rm -rf "$work"
  if [ -n "$account" ]; then userdel "$account" 2>/dev/null || true; fi
  dpkg-query -W -f='${Status}' pagecast 2>/dev/null | grep -q 'ok installed' &&
    "${as_root[@]}" dpkg -r pagecast >/dev/null
  return 0
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work"/{home,tmp,pdf,office,pictures}
build/make_test_pdf "$work/sample.pdf" 3
cp tests/fixtures/report.docx "$work/"
chmod 644 "$work/sample.pdf" "$work/report.docx"

# An ordinary user: a local account made here when this runs as root (not nobody, which the
# system answers without reading its account files), else the user running it.
user_run=()
if [ "$(id -u)" -eq 0 ]; then
  account="pcpkg$$"
  useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group \
    "$account" || fail "no local account could be made"
  chown "$account:$account" "$work"/{home,tmp,pdf,office,pictures}
  user_run=(setpriv --reuid="$account" --regid="$account" --init-groups)
fi
uid=$("${user_run[@]}" id -u)
as_user() {
  "${user_run[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp" \
    PAGECAST_TRACE=1 "$@"
}
expect_files() { # folder, then the names it must hold
  local folder=$1
  shift
  local found expected
  found=$(cd "$folder" && ls | tr '\n' ' ')
  expected=""
  for name in "$@"; do expected+="$name "; done
  [ "$found" = "$expected" ] || fail "$folder holds '$found', not '$expected'"
}

[ "$(command -v pagecast)" = /usr/bin/pagecast ] || fail "pagecast is not /usr/bin/pagecast"
[ -f /usr/share/man/man1/pagecast.1.gz ] || fail "no manual page"
[ -f /usr/share/doc/pagecast/copyright ] || fail "no copyright file"
as_user pagecast "$work/sample.pdf" "$work/pdf" 0 1 72 || fail "the PDF did not convert"
expect_files "$work/pdf" _001.jpg _002.jpg _003.jpg
as_user pagecast "$work/report.docx" "$work/office" 1 1 72 || fail "the Word document did not convert"
[ -s "$work/office/report.pdf" ] || fail "no PDF of the Word document"
# Without a PDF wanted the intermediate one goes to the user's own temporary folder and is deleted.
as_user pagecast "$work/report.docx" "$work/pictures" 0 1 72 || fail "pictures only failed"
[ -d "$work/tmp/user-$uid/Pagecast" ] || fail "no per-user temporary folder"
expect_files "$work/tmp/user-$uid/Pagecast"
[ ! -e /usr/bin/Temp ] || fail "an ordinary user wrote beside the installed program"
# Root may write beside the program: the Temp folder it makes there goes with the package.
"${as_root[@]}" env HOME="$work/home" /usr/bin/pagecast "$work/sample.pdf" "$work/pdf" 0 1 36 ||
  fail "the PDF did not convert for root"
[ -d /usr/bin/Temp ] || fail "root's run made no Temp folder beside the program"

"${as_root[@]}" dpkg -r pagecast >/dev/null
status=$(dpkg-query -W -f='${db:Status-Status}' pagecast 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "pagecast is still '$status'"
left=()
while read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && left+=("$path")
done <<<"$installed"
for folder in /usr/lib/pagecast /usr/share/doc/pagecast /usr/bin/Temp; do
  [ -e "$folder" ] && left+=("$folder")
done
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "package-check: $package passes lintian, installs, converts as an ordinary user, and removes" \
  "cleanly"

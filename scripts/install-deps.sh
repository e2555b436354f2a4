#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the Debian 12 packages that building, running, testing and benchmarking Pagecast need.
# Only what is missing is installed; as root, or through sudo. With --without-libreoffice, all but
# LibreOffice's Writer, Calc and Impress, which only office documents need (the build needs
# LibreOffice's core, which comes with libreoffice-dev).
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config libgs-dev libgtest-dev libgmock-dev libreoffice-dev libwxgtk3.2-dev
  clang-format clang-tidy
  # build: documents are read as zip packages of XML parts to take their links out, compressed
  # SVGs inflated to check theirs; a long PDF's pages are counted by qpdf before they are shared
  # out
  libzip-dev libxml2-dev zlib1g-dev libqpdf-dev
  # run: Ghostscript, and LibreOffice for office documents, with a font for Chinese text
  libgs10 libqpdf29 ghostscript libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  fonts-wqy-microhei libwxgtk3.2-1
  # run: a passwd entry lent to LibreOffice for a user without one (containers run under a bare uid)
  libnss-wrapper
  # run: faces for the fonts office documents name (src/platform/libreoffice/process/fonts.conf): Song and Hei,
  # Kai, and the metric-compatible faces of Calibri, Cambria, Arial, Times New Roman, Courier New
  fonts-noto-cjk fonts-arphic-ukai fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2
  # tests: a display for the dialog, and a look at its windows; fonts as fontconfig matches them
  # (and as PDFs embed them, with poppler-utils below)
  xvfb xauth x11-utils xdotool imagemagick fontconfig
  # tests: a file system with whole-second times, made and mounted by the test
  e2fsprogs mount
  # run: the toolkit's texts in the system's language
  wx3.2-i18n locales
  # the README's pictures: a small window manager draws the caption and the frame
  openbox
  # tests: office documents rewritten, and PDFs looked into
  libzip-dev poppler-utils
  # tests: the sample Word document made again by its script
  python3
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer's runtime, which clang only recommends, and
  # the symbolizer that names the lines of a finding
  clang-14 libclang-rt-14-dev llvm-14
  # the Debian package, checked by scripts/package-check.sh
  lintian
  # benchmarks
  hyperfine poppler-utils time parallel
  # tests: the README's recipe for several machines, run through two sshd of the test's own on
  # 127.0.0.1; GNU parallel copies documents there and outputs back with rsync
  openssh-server openssh-client rsync
)
if [ "${1:-}" = --without-libreoffice ]; then
  kept=()
  for package in "${packages[@]}"; do
    case $package in
    libreoffice-writer-nogui | libreoffice-calc-nogui | libreoffice-impress-nogui) ;;
    *) kept+=("$package") ;;
    esac
  done
  packages=("${kept[@]}")
fi

# The dialog's tests run it in Chinese, as its users see it, and in German, another language.
locales=(zh_CN.UTF-8 de_DE.UTF-8)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
missing_locales=()
for name in "${locales[@]}"; do
  locale -a 2>/dev/null | grep -ix "${name/UTF-8/utf8}" >/dev/null || missing_locales+=("$name")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_locales[@]} -ne 0 ]; then
  for name in "${missing_locales[@]}"; do
    grep -qx "$name UTF-8" /etc/locale.gen ||
      echo "$name UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${as_root[@]}" locale-gen
fi

#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running, testing and benchmarking Pagecast need.
# Only what is missing is installed; as root, or through sudo.
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config libgs-dev libgtest-dev libgmock-dev libreoffice-dev libwxgtk3.2-dev
  # run: Ghostscript, and LibreOffice for office documents, with a font for Chinese text
  libgs10 ghostscript libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  fonts-wqy-microhei libwxgtk3.2-1
  # tests: a display for the dialog, and a look at its windows
  xvfb xauth x11-utils
  # tests: office documents rewritten, and PDFs looked into
  libzip-dev poppler-utils
  # benchmarks
  hyperfine poppler-utils time
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (root or sudo).
set -euo pipefail
# The four fixed fonts are the desktops' common ones: the package drawing's tests run under each.
# nghttp2-server: a real HTTP/2 server, for the update check's test that such an answer still arrives.
pkgs=(locales build-essential cmake ninja-build qt6-base-dev zlib1g-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev sdcc
  libcurl4-openssl-dev libssl-dev clang libclang-rt-dev xvfb openbox fonts-dejavu-core fonts-noto-mono fonts-liberation2 fonts-urw-base35
  nghttp2-server)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
# A comma-decimal locale for the test that numbers in files never follow the desktop's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf-\?8$'; then
  if [ "$(id -u)" -eq 0 ] && command -v localedef >/dev/null; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  fi
fi

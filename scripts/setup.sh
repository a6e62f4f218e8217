#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  cmake g++ make python3
  g++-mingw-w64-i686
  wine wine32:i386 xvfb x11-utils
  pkg-config zlib1g-dev libz-mingw-w64-dev libdeflate-dev libgtest-dev
  liblzma-dev         # the independent LZMA encoder and decoder the LZMA tests, fuzzer and benchmark compare against
  libzip-dev          # an independent zip reader and writer for the tests, not used by the builder
  clang llvm libclang-rt-dev
  zip unzip p7zip-full libarchive-tools osslsigncode openssl
  python3-pefile icoutils
  nsis strace
  locales             # the tests run Wine under the code pages of these locales
  fonts-wqy-microhei  # CJK glyphs for the screenshots of Japanese names
)

# Wine takes its ANSI code page from LANG: 1252, 1251 and 932.
test_locales=(en_US.UTF-8 ru_RU.UTF-8 ja_JP.UTF-8)

if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  name=${p%%:*}; arch=${p#*:}; [ "$arch" = "$p" ] && arch=
  if [ -n "$arch" ]; then q="$name:$arch"; else q="$name"; fi
  dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
elif [ -n "${need_update:-}" ]; then
  $SUDO apt-get update -q
fi
echo "setup: all packages present"

for l in "${test_locales[@]}"; do
  if ! locale -a | grep -qix "${l/UTF-8/utf8}"; then
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    need_locales=1
  fi
done
if [ -n "${need_locales:-}" ]; then
  $SUDO locale-gen --keep-existing
fi
echo "setup: locales ${test_locales[*]} present"

#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the documents need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  clang libclang-rt-14-dev llvm valgrind
  wine wine32:i386 wine64 qemu-user-static xvfb x11-apps x11-utils imagemagick xdotool
  pybind11-dev python3-dev python3-pytest python3-venv
  python3 python3-numpy python3-matplotlib python3-pil python3-markdown weasyprint poppler-utils fonts-wine
  nlohmann-json3-dev libcli11-dev
  libnetcdf-dev netcdf-bin python3-netcdf4
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  missing=("${packages[@]}")
else
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO dpkg --add-architecture i386
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages the build needs, calling apt-get update only when one is missing,
# and generates the locales the tests switch to. Running it again changes nothing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  # the print server's client library: a listing is handed to the printer's queue by quav
  # itself, so that a queue that refuses it is told to the user
  libcups2-dev
  libsuitesparse-dev libuchardet-dev
  # UMFPACK's dense kernels through OpenBLAS (one thread) instead of the reference BLAS:
  # a 400k-node factorisation takes a fifth less time (bench/README.md)
  libopenblas0-serial
  clang libclang-rt-14-dev
  locales
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales with a decimal comma: the tests check that numbers are written and read the same
# whatever the user's locale. `locale -a` lists de_DE.UTF-8 as de_DE.utf8.
test_locales=(de_DE.UTF-8)
wanted=()
for l in "${test_locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "${l%%.*}.utf8"; then wanted+=("$l"); fi
done
if [ ${#wanted[@]} -gt 0 ]; then
  if [ -n "$SUDO" ] && ! sudo -n true 2>/dev/null; then
    echo "Cannot generate ${wanted[*]} without root: the tests that need them will be skipped." >&2
  else
    echo "Generating locales: ${wanted[*]}"
    for l in "${wanted[@]}"; do
      if grep -qE "^#? *${l} UTF-8" /etc/locale.gen; then
        $SUDO sed -i -E "s/^# *(${l} UTF-8)/\1/" /etc/locale.gen
      else
        echo "${l} UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
      fi
    done
    $SUDO locale-gen >/dev/null
  fi
fi

#!/usr/bin/env bash
# Makes sure the build tools and test dependencies are on this machine. As root it installs what
# is missing from Debian's packages; otherwise it names the packages to install.
# Extra package names may be given as arguments (the benchmark and fuzz scripts add theirs).
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev lxi-tools python3-pyvisa-py python3-scikit-rf
  iproute2
  file dpkg-dev   # what cpack needs for the Debian package (dpkg-shlibdeps computes its Depends)
  "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

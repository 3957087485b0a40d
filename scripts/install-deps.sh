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

# Another machine's libraries (name:arch, which dpkg-shlibdeps reads for a cross-built package)
# need that architecture added to dpkg first.
foreign=()
for p in "${missing[@]}"; do
  case "$p" in
    *:*) arch=${p#*:}
         dpkg --print-foreign-architectures | grep -qx "$arch" || [[ " ${foreign[*]} " == *" $arch "* ]] || foreign+=("$arch") ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  for arch in "${foreign[@]}"; do echo "First add their architecture: sudo dpkg --add-architecture $arch" >&2; done
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
for arch in "${foreign[@]}"; do dpkg --add-architecture "$arch"; done
apt-get update -qq
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  # Leave dpkg as it was: an architecture added for nothing would slow every apt-get update.
  for arch in "${foreign[@]}"; do dpkg --remove-architecture "$arch" 2>/dev/null || true; done
  exit 1
fi

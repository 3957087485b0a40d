#!/usr/bin/env bash
# Makes sure the Debian packages a script needs are on this machine. As root it installs what is
# missing; otherwise it names the packages to install.
#   scripts/install-deps.sh [--build] [--tests] [--package] [--bench] [PACKAGE...]
#     --build    the build tools: cmake, ninja, g++, and GoogleTest, which configuring build/
#                needs (the default preset configures the test suite too)
#     --tests    what the test suite drives besides the built programs: lxi-tools, pyvisa-py,
#                scikit-rf, and iproute2 (ip for the private network namespaces, ss)
#     --package  what cpack needs for the Debian packages (dpkg-shlibdeps computes their Depends)
#     --bench    Google Benchmark, for the benchmark programs, and strace, which counts their system
#                calls
# With none of these, all of them: what building, testing and packaging everything needs. Extra
# package names may follow (the fuzz, benchmark and cross-build scripts add theirs).
set -euo pipefail

build=(cmake ninja-build g++ libgtest-dev)
tests=(lxi-tools python3-pyvisa-py python3-scikit-rf iproute2)
package=(file dpkg-dev)
bench=(libbenchmark-dev strace)

packages=()
grouped=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) packages+=("${build[@]}") ;;
    --tests) packages+=("${tests[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    --bench) packages+=("${bench[@]}") ;;
    -*) echo "scripts/install-deps.sh: unknown group $1 (--build, --tests, --package, --bench)" >&2; exit 2 ;;
    *) break ;;
  esac
  grouped=1
  shift
done
[ -n "$grouped" ] || packages+=("${build[@]}" "${tests[@]}" "${package[@]}" "${bench[@]}")
packages+=("$@")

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

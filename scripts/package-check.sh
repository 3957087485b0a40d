#!/usr/bin/env bash
# Builds the Debian package from build/ and checks it without installing it on this system:
# unpacks it into a scratch root, runs the packaged vnasim --help, renders both manual pages
# with warnings as failures, and shows the package's fields (its dependencies are computed by
# dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh dpkg-dev file groff-base
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/s11sweep_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

echo "== $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Maintainer
echo "== contents"
(cd "$root" && find . -type f | sort)
for f in usr/bin/s11sweep usr/bin/vnasim usr/share/man/man1/s11sweep.1.gz usr/share/man/man1/vnasim.1.gz \
         usr/share/doc/s11sweep/copyright; do
  [ -f "$root/$f" ] || { echo "the package lacks /$f" >&2; exit 1; }
done
if (cd "$root" && find . -type f | grep -Eq 'test|bench|fuzz'); then
  echo "the package holds test, benchmark or fuzz files" >&2
  exit 1
fi
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no computed dependency on libc6" >&2; exit 1; }

echo "== the packaged vnasim --help"
# Whole, then cut: a reader that quits early would end vnasim with SIGPIPE, failing the pipe.
help=$("$root/usr/bin/vnasim" --help)
printf '%s\n' "$help" | head -n 3
echo "== the manual pages render without warnings"
for page in s11sweep vnasim; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "$page.1: $warnings" >&2; exit 1; }
  echo "$page.1: clean"
done
echo "package check passed"

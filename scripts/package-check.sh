#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it on this system:
# lintian finds nothing to say; its Depends are computed; it holds the changelog, the manual pages
# (which render without warnings) and the sample Touchstone files, which the packaged vnasim
# replays; both programs are stripped and hardened (PIE, BIND_NOW, RELRO, stack protector,
# fortified calls).
#   scripts/package-check.sh              this machine's package, from build/
#   scripts/package-check.sh arm64|s390x  the cross-built one, from build-<arch>/; its programs
#                                         run under qemu-user, and dpkg-shlibdeps reads the
#                                         target's C and C++ libraries (name:arch packages)
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
run=()
case "$arch" in
  "") dir=build ;;
  arm64 | s390x) dir="build-$arch" run=(scripts/run-emulated.sh "$arch") ;;
  *) echo "usage: scripts/package-check.sh [arm64|s390x]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh groff-base lintian binutils
if [ -z "$arch" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default >/dev/null
else
  # Multi-arch libraries must be at the very version of this machine's own; a mirror that lags
  # for one architecture makes that impossible for a while, which is no fault of the package.
  if ! ./scripts/install-deps.sh "libc6:$arch" "libstdc++6:$arch" "libgcc-s1:$arch"; then
    echo "SKIPPED: the $arch package: dpkg-shlibdeps needs $arch's libc6, libstdc++6 and libgcc-s1 at this machine's versions, and apt could not install them" >&2
    exit 0
  fi
  ./scripts/build-cross.sh "$arch" >/dev/null
  cmake --build --preset "$arch" --target compressed_docs >/dev/null
fi
rm -f "$dir"/s11sweep_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/s11sweep_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
fail() { echo "package check: $*" >&2; exit 1; }

echo "== $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Maintainer
echo "== contents"
(cd "$root" && find . -type f | sort)
for f in usr/bin/s11sweep usr/bin/vnasim usr/share/man/man1/s11sweep.1.gz usr/share/man/man1/vnasim.1.gz \
         usr/share/doc/s11sweep/copyright usr/share/doc/s11sweep/changelog.gz \
         usr/share/s11sweep/examples/dual-band-antenna.s1p usr/share/s11sweep/examples/low-pass-filter.s2p; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
if (cd "$root" && find . -type f | grep -Eq 'test|bench|fuzz'); then
  fail "the package holds test, benchmark or fuzz files"
fi
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6 (' <<<"$depends" || fail "no computed dependency on libc6"
if grep -Eq -- '-cross|:' <<<"$depends"; then fail "Depends names packages no $arch machine has: $depends"; fi
[ -z "$arch" ] || [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package is not for $arch"

echo "== lintian"
# Errors and warnings fail the check; the informational tags are shown.
lintian_out=$(lintian --info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
if printf '%s\n' "$lintian_out" | grep -Eq '^[EW]: '; then
  fail "lintian has errors or warnings"
fi
echo "lintian: no errors or warnings"

echo "== hardening"
for prog in s11sweep vnasim; do
  bin="$root/usr/bin/$prog"
  # Read whole, then searched: grep -q on a pipe would end the reader early (pipefail).
  kind=$(file "$bin")
  dynamic=$(readelf -d "$bin")
  segments=$(readelf -lW "$bin")
  symbols=$(readelf --dyn-syms -W "$bin")
  grep -q ', stripped' <<<"$kind" || fail "$prog is not stripped"
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$prog is not a PIE"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$prog is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$prog has no RELRO segment"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$prog has no stack protector"
  grep -q '_chk@' <<<"$symbols" || fail "$prog calls no fortified functions"
  echo "$prog: stripped, PIE, BIND_NOW, RELRO, stack protector, fortify"
done

echo "== the packaged vnasim --help, and the examples replayed"
# Whole, then cut: a reader that quits early would end vnasim with SIGPIPE, failing the pipe.
help=$("${run[@]}" "$root/usr/bin/vnasim" --help)
printf '%s\n' "$help" | head -n 3
for example in "$root"/usr/share/s11sweep/examples/*; do
  log=$(mktemp)
  "${run[@]}" "$root/usr/bin/vnasim" --port 0 --no-vxi11 --dut "$example" >"$log" 2>&1 &
  sim=$!
  for _ in $(seq 50); do grep -q "listening on" "$log" && break; kill -0 $sim 2>/dev/null || break; sleep 0.1; done
  grep -q "listening on" "$log" || fail "vnasim does not replay $(basename "$example"): $(cat "$log")"
  kill $sim && wait $sim || true
  rm -f "$log"
  echo "$(basename "$example"): replayed"
done

echo "== the manual pages render without warnings"
for page in s11sweep vnasim; do
  # Typeset, on a terminal with its glyphs, and as the plain ASCII text of the Windows zip.
  for device in ps utf8 ascii; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z -T"$device" 2>&1)
    [ -z "$warnings" ] || fail "$page.1 (-T$device): $warnings"
  done
  echo "$page.1: clean"
done
echo "package check passed"

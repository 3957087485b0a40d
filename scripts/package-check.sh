#!/usr/bin/env bash
# Builds the Debian packages and checks them without installing them on this system:
# lintian finds nothing to say; their Depends are computed; s11sweep holds the changelog, the
# manual pages (which render without warnings) and the sample Touchstone files, which the packaged
# vnasim replays; both programs are stripped and hardened (PIE, BIND_NOW, RELRO, stack protector,
# fortified calls). libs11visa1 holds the versioned shared library (its SONAME, only vi* exported,
# hardened, an ldconfig trigger), libs11visa-dev the headers, link, pkg-config and CMake files and
# libs11visa(7), which renders without warnings too; a C
# example is built against the unpacked -dev package with pkg-config and with CMake, and run.
#   scripts/package-check.sh              this machine's package, from build/
#   scripts/package-check.sh arm64|s390x  the cross-built one, from build-<arch>/; its programs
#                                         run under qemu-user, and dpkg-shlibdeps reads the
#                                         target's C and C++ libraries (name:arch packages)
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
run=()
cc=cc
case "$arch" in
  "") dir=build ;;
  arm64) dir="build-$arch" run=(scripts/run-emulated.sh "$arch") cc=aarch64-linux-gnu-gcc ;;
  s390x) dir="build-$arch" run=(scripts/run-emulated.sh "$arch") cc=s390x-linux-gnu-gcc ;;
  *) echo "usage: scripts/package-check.sh [arm64|s390x]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh groff-base lintian binutils pkg-config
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
rm -f "$dir"/s11sweep_*.deb "$dir"/libs11visa*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/s11sweep_*.deb)
libdeb=$(ls "$dir"/libs11visa1_*.deb)
devdeb=$(ls "$dir"/libs11visa-dev_*.deb)
root=$(mktemp -d)
libroot=$(mktemp -d)
trap 'rm -rf "$root" "$libroot"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$libdeb" "$libroot"
dpkg-deb -x "$devdeb" "$libroot"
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
lintian_out=$(lintian --info "$deb" "$libdeb" "$devdeb" 2>&1 | grep -v 'running with root privileges' || true)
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

echo "== the VISA library packages"
dpkg-deb -f "$libdeb" Package Depends Section
dpkg-deb -f "$devdeb" Package Depends Section
(cd "$libroot" && find . -type f -o -type l | sort)
lib=$(ls "$libroot"/usr/lib/*/libs11visa.so.1.*.* 2>/dev/null || true)
[ -n "$lib" ] || fail "libs11visa1 lacks the versioned library"
libdir=$(dirname "$lib")
[ "$(readlink "$libdir/libs11visa.so.1")" = "$(basename "$lib")" ] || fail "no libs11visa.so.1 link"
[ "$(readlink "$libdir/libs11visa.so")" = libs11visa.so.1 ] || fail "libs11visa-dev lacks the unversioned link"
for f in usr/include/s11visa/visa.h usr/include/s11visa/visatype.h usr/share/doc/libs11visa1/copyright \
         usr/share/doc/libs11visa-dev/copyright usr/share/man/man7/libs11visa.7.gz; do
  [ -f "$libroot/$f" ] || fail "the library packages lack /$f"
done
[ -f "$libdir/pkgconfig/s11visa.pc" ] && [ -f "$libdir/cmake/s11visa/s11visaConfig.cmake" ] ||
  fail "libs11visa-dev lacks its pkg-config or CMake files"
dpkg-deb --ctrl-tarfile "$libdeb" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "libs11visa1 has no ldconfig trigger"
if dpkg-deb --ctrl-tarfile "$libdeb" | tar -t | grep -Eq 'post(inst|rm)'; then fail "libs11visa1 runs ldconfig itself"; fi
dynamic=$(readelf -d "$lib")
grep -q 'Library soname: \[libs11visa.so.1\]' <<<"$dynamic" || fail "the library's SONAME is not libs11visa.so.1"
grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "the library is not linked with -z now"
grep -q 'GNU_RELRO' <<<"$(readelf -lW "$lib")" || fail "the library has no RELRO segment"
grep -q ', stripped' <<<"$(file "$lib")" || fail "the library is not stripped"
exported=$(readelf --dyn-syms -W "$lib" | awk '$1 ~ /^[0-9]+:$/ && $5 != "LOCAL" && $7 != "UND" && $8 != "" {print $8}' | sed 's/@.*//' | sort -u)
others=$(grep -v '^vi[A-Z]' <<<"$exported" | grep -vx 'S11VISA_1' || true)
[ -z "$others" ] || fail "the library exports more than the vi* functions: $others"
echo "libs11visa: $(wc -l <<<"$exported") symbols exported, all vi*; SONAME, RELRO, BIND_NOW, stripped"
grep -q '__stack_chk_fail' <<<"$(readelf --dyn-syms -W "$lib")" || fail "the library has no stack protector"

echo "== a C program built against the unpacked libs11visa-dev"
work=$(mktemp -d)
trap 'rm -rf "$root" "$libroot" "$work"' EXIT
# The .pc file finds its prefix from where it lies, so the unpacked tree serves as installed.
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs s11visa)
# Run from the unpacked tree: the library is found through the program's run path.
"$cc" -Wall -Wextra -Werror examples/c/idn.c $flags -Wl,-rpath,"$libdir" -o "$work/idn-pkgconfig"
idns=("$work/idn-pkgconfig")
echo "built with pkg-config: $flags"
if [ -z "$arch" ]; then
  cmake -S examples/c -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$libroot/usr" >/dev/null
  cmake --build "$work/cmake" >/dev/null
  idns+=("$work/cmake/idn")
  echo "built with find_package(s11visa)"
fi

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
  # The C example, with the packaged library, asks it who it is.
  port=$(sed -n 's/^vnasim: listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$log")
  for idn in "${idns[@]}"; do
    who=$("${run[@]}" "$idn" "TCPIP::127.0.0.1::$port::SOCKET") ||
      fail "$(basename "$idn") could not ask vnasim: $who"
    grep -q VNASIM <<<"$who" || fail "$(basename "$idn") got: $who"
  done
  kill $sim && wait $sim || true
  rm -f "$log"
  echo "$(basename "$example"): replayed"
done

echo "== the manual pages render without warnings"
for page in "$root/usr/share/man/man1/s11sweep.1.gz" "$root/usr/share/man/man1/vnasim.1.gz" \
            "$libroot/usr/share/man/man7/libs11visa.7.gz"; do
  name=$(basename "$page" .gz)
  # Typeset, on a terminal with its glyphs, and as the plain ASCII text of the Windows zip.
  for device in ps utf8 ascii; do
    warnings=$(zcat "$page" | groff -man -ww -z -T"$device" 2>&1)
    [ -z "$warnings" ] || fail "$name (-T$device): $warnings"
  done
  echo "$name: clean"
done
echo "package check passed"

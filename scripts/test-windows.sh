#!/usr/bin/env bash
# Builds the Windows programs and runs their tests under wine: the unit tests and the VISA
# layer's loopback tests as Windows programs, then the Windows client and vnasim.exe end to end,
# driven from Linux (same bytes as the Linux client, exit statuses, the lock between two Windows
# clients, the key wait with a pseudo-terminal as wine's console, Ctrl-C stopping vnasim.exe),
# vnasim.exe as a program (its server, VXI-11, and its bounds under abuse: keepalive, the
# connection slots, the output budget) through this machine's simulator tests, and vnasim.exe
# through the third-party clients.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh wine wine64
./scripts/build-windows.sh
./scripts/build.sh >/dev/null   # the Linux client, vnasim and the end-to-end test driver

# A scratch wine prefix, quiet, and one wineserver for the whole run: a cold wine start costs
# about 1.5 s, a warm one 60 ms. The wineserver runs here, in this network namespace, which is
# where wine creates the programs' sockets.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wineprefix}"
export WINEDEBUG=-all
export WINE=/usr/bin/wine
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 &
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# wine's services would otherwise hold the first piped program's output open.
wine cmd /c exit >/dev/null 2>&1 || true

ctest --preset windows
S11_WINDOWS_BIN="$PWD/build-windows/bin" build/bin/wine_client_tests
# The simulator's own tests, with vnasim.exe under wine in place of vnasim. Left to the Linux run:
# a stop by SIGTERM (it ends wine itself; Ctrl-C is the Windows stop, and every test uses it) and
# a descriptor limit set with ulimit, and a flood of connections met while vnasim is held still by
# SIGSTOP (wine's server goes on with its sockets).
emulated="$PWD/build-windows/emulated"
mkdir -p "$emulated"
printf '#!/bin/sh\nexec wine %s "$@"\n' "$PWD/build-windows/bin/vnasim.exe" >"$emulated/vnasim"
chmod +x "$emulated/vnasim"
S11_EMULATED_BIN="$emulated" S11_EMULATED_PROGRAMS=vnasim build/bin/sim_tests --gtest_brief=1 \
  --gtest_filter='-SimServer.StopsCleanlyOnSigterm:SimServer.OutOfDescriptorsItWaitsInsteadOfSpinning:SimAbuse.AClientWhoseFirstLineCameWithAFloodOfConnectionsIsKept'
# vnasim.exe through the same pyvisa-py, lxi-tools and scikit-rf scripts as the Linux vnasim.
/usr/bin/python3 -W ignore::DeprecationWarning tests/thirdparty/vnasim_pyvisa_test.py build-windows/bin/vnasim.exe
/usr/bin/python3 -W ignore::DeprecationWarning tests/thirdparty/vnasim_scripts_test.py build-windows/bin/vnasim.exe
/usr/bin/python3 -W ignore::DeprecationWarning tests/thirdparty/vnasim_calibration_test.py build-windows/bin/vnasim.exe

# vnasim.exe over VXI-11, its portmapper on port 111: in a network namespace of its own, with a
# wineserver of its own there (wine makes the programs' sockets in the wineserver's namespace).
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
set +e
# There too: s11visa.dll driven by a C program under wine, over a raw socket and VXI-11.
./scripts/in-private-net.sh sh -c 'wineserver -p >/dev/null 2>&1 & wine cmd /c exit >/dev/null 2>&1
  /usr/bin/python3 tests/thirdparty/vnasim_vxi11_test.py build-windows/bin/vnasim.exe &&
  ./scripts/run-c-check.sh wine build-windows/bin/s11visa_c_check.exe; rc=$?
  wineserver -k >/dev/null 2>&1; exit $rc'
rc=$?
set -e
if [ $rc -eq 77 ]; then
  echo "SKIPPED: vnasim.exe over VXI-11 (needs root for a private network namespace)"
elif [ $rc -ne 0 ]; then
  exit $rc
fi
wineserver -p >/dev/null 2>&1 &

# The Windows zip: both programs, text files for Windows users (CR LF), the sample Touchstone
# files, the VISA library with its import library and headers; the packed vnasim.exe replays the
# samples, and the packed DLL serves the C check.
(cd build-windows && rm -f s11sweep-*.zip && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/s11sweep-*-windows-x86_64.zip)
unpacked=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$unpacked"' EXIT
python3 -m zipfile -e "$zip" "$unpacked"
top="$unpacked/$(basename "$zip" .zip)"
for f in s11sweep.exe vnasim.exe README.txt LICENSE.txt s11sweep.txt vnasim.txt libs11visa.txt \
         examples/dual-band-antenna.s1p examples/low-pass-filter.s2p \
         s11visa.dll lib/libs11visa.dll.a include/visa.h include/visatype.h; do
  [ -f "$top/$f" ] || { echo "$zip lacks $f" >&2; exit 1; }
done
for f in README.txt LICENSE.txt s11sweep.txt vnasim.txt libs11visa.txt; do
  lines=$(grep -c '' "$top/$f")
  crlf=$(grep -c $'\r$' "$top/$f" || true)
  [ "$lines" -gt 10 ] && [ "$lines" -eq "$crlf" ] || { echo "$f: $crlf of $lines lines end in CR LF" >&2; exit 1; }
  if grep -q $'\b' "$top/$f"; then echo "$f holds overstruck (backspaced) text" >&2; exit 1; fi
done
grep -q 'vnasim.exe' "$top/README.txt" || { echo "README.txt is not the Windows one" >&2; exit 1; }
# Formulas keep their Greek letters as words: d(phase)/d(ω) must not read d(phase)/d().
grep -q 'd(phase)/d(omega)' "$top/vnasim.txt" || { echo "vnasim.txt lost the omega of d(phase)/d(ω)" >&2; exit 1; }
[ ! -e "$top/README.md" ] || { echo "the zip holds the Linux README.md" >&2; exit 1; }
help=$(wine "$top/vnasim.exe" --help)
printf '%s\n' "$help" | head -n 1
for example in dual-band-antenna.s1p low-pass-filter.s2p; do
  log="$unpacked/vnasim.log"
  (cd "$top" && exec wine vnasim.exe --port 0 --no-vxi11 --dut "examples\\$example" >"$log" 2>&1) &
  sim=$!
  for _ in $(seq 100); do grep -q "listening on" "$log" && break; kill -0 $sim 2>/dev/null || break; sleep 0.1; done
  grep -q "listening on" "$log" || { echo "vnasim.exe does not replay examples\\$example: $(cat "$log")" >&2; exit 1; }
  kill $sim 2>/dev/null || true
  # Whatever wine left of vnasim.exe ends with this run's own wineserver, not by its name: other
  # runs on the machine may have a vnasim.exe of their own.
  wineserver -k >/dev/null 2>&1 || true
  wait $sim 2>/dev/null || true
  wineserver -p >/dev/null 2>&1 &
  echo "vnasim.exe replays examples\\$example"
done
# The packed DLL is the one the C check runs with (a copy of the check beside it).
cp build-windows/bin/s11visa_c_check.exe "$top/"
wine "$top/s11visa_c_check.exe"
echo "windows zip check passed: $zip"

#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
# The client tests need port 8888 of loopback, where the client's analyser is. As root the
# suite runs in a network namespace of its own (scripts/in-private-net.sh), so a vnasim or an
# analyser tunnel already on that port does not matter; otherwise a held port stops it at once
# with one line that says what holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests
./scripts/build.sh

if ./scripts/in-private-net.sh --check; then
  echo "Running the tests in a private network namespace (port 8888 there is their own)."
  exec ./scripts/in-private-net.sh ctest --preset default
fi

holder=$(ss -Hltnp 'sport = :8888' 2>/dev/null || true)
if [ -n "$holder" ]; then
  process=$(grep -o 'users:(("[^"]*",pid=[0-9]*' <<<"$holder" | head -n 1 | sed 's/users:(("\(.*\)",pid=\(.*\)/\1 (pid \2)/')
  echo "scripts/test.sh: port 8888 is in use by ${process:-another program}; the client tests need it: stop that, or run the tests as root (they then use a private network namespace)" >&2
  exit 1
fi
ctest --preset default

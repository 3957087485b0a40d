#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 60), or only the targets named.
#   scripts/fuzz.sh 600 trace_block     # ten minutes on the trace block reader
# The targets are the files tests/fuzz/fuzz_<name>.cpp. The seed corpora in tests/fuzz/corpus
# stay as they are; what a run learns is kept in build-fuzz/corpus/<name>. A crash stops the
# script with its input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]]" >&2
  exit 2
fi
known=()
for source in tests/fuzz/fuzz_*.cpp; do
  name=${source#tests/fuzz/fuzz_}
  known+=("${name%.cpp}")
done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${known[@]}")
for t in "${targets[@]}"; do
  if [[ " ${known[*]} " != *" $t "* ]]; then
    echo "scripts/fuzz.sh: there is no fuzz target '$t'; there are: ${known[*]}" >&2
    exit 2
  fi
done

./scripts/install-deps.sh --build clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/crashes
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  seeds=("tests/fuzz/corpus/$t")
  [ -d "${seeds[0]}" ] || seeds=()  # a new target may have no seeds yet
  echo "== fuzz_$t for ${seconds}s"
  # The log keeps the final statistics (executions, coverage) for the record.
  if ! "build-fuzz/bin/fuzz_$t" -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t-" \
      "build-fuzz/corpus/$t" "${seeds[@]}" >"build-fuzz/fuzz_$t.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz_$t.log"
    echo "fuzz_$t found a failure; its input is in build-fuzz/crashes/" >&2
    exit 1
  fi
  grep -E "DONE|stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/fuzz_$t.log" || true
done

#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 60), or only the targets named.
#   scripts/fuzz.sh 600 trace_block     # ten minutes on the trace block reader
# The seed corpora in tests/fuzz/corpus stay as they are; what a run learns is kept in
# build-fuzz/corpus/<target>. A crash stops the script with its input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(trace_block resource_name formatted_read scpi_server touchstone vxi11_rpc mmemory calibration vxi11_reply
  find_expression)

./scripts/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/crashes
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== fuzz_$t for ${seconds}s"
  # The log keeps the final statistics (executions, coverage) for the record.
  if ! "build-fuzz/bin/fuzz_$t" -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t-" \
      "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" >"build-fuzz/fuzz_$t.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz_$t.log"
    echo "fuzz_$t found a failure; its input is in build-fuzz/crashes/" >&2
    exit 1
  fi
  grep -E "DONE|stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/fuzz_$t.log" || true
done

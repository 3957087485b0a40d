#!/usr/bin/env bash
# Configures and builds the programs and tests into build/ (programs in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --build
cmake --preset default >/dev/null
cmake --build --preset default

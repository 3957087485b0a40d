#!/usr/bin/env bash
# Rewrites the tables of man/vnasim.1 that vnasim --help also shows (options, devices, faults, the
# error model's ranges) from vnasim's code, after a change there. The test
# vnasim_man_page_tables_match_help fails until this has been run and the page committed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target vnasim_man_tables >/dev/null
build/bin/vnasim_man_tables update man/vnasim.1

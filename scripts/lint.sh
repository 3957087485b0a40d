#!/usr/bin/env bash
# Checks the C and C++ sources: their layout against .clang-format (clang-format) and the checks
# chosen in .clang-tidy (clang-tidy). Fails if either finds anything, naming file, line and check.
#
#   scripts/lint.sh                 the whole tree
#   scripts/lint.sh app link        only these folders (and only their own headers' findings)
#
# clang-tidy takes each file's flags from the build's compile database, build/compile_commands.json
# (scripts/test.sh makes it; without it the default preset is configured here: no build is
# needed). The benchmarks are not in the default preset: their flags come from the bench preset's
# database, build-bench/ (configured here if missing). examples/c is built outside this tree's
# CMake against the installed library, so it is checked as C with the library's headers.
# Windows-only files (*_windows.cpp) are in no Linux compile database: clang-format checks them,
# clang-tidy does not.
# Headers are checked through the files that include them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_folders=(app common link sim tests bench examples)
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=("${all_folders[@]}")
for f in "${folders[@]}"; do
  [[ " ${all_folders[*]} " == *" ${f%/} "* ]] || { echo "scripts/lint.sh: no such folder to lint: $f (one of: ${all_folders[*]})" >&2; exit 2; }
done
folders=("${folders[@]%/}")

./scripts/install-deps.sh --build --bench clang-format clang-tidy

root_re=$(printf '%s' "$root" | sed 's/[.*^$()+?{}|[]/\\&/g; s/]/\\]/g')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()

# --- Layout -------------------------------------------------------------------------------------
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- "${folders[@]}" | grep -E '\.(c|cpp|h)$')
echo "== clang-format: ${#sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$work/format.out"; then
  cat "$work/format.out"
  mapfile -t unformatted < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' "$work/format.out" | cut -d: -f1 | sort -u)
  echo "lint: not formatted as .clang-format says (run clang-format -i on them): ${unformatted[*]}" >&2
  failed+=(format)
fi

# --- clang-tidy ---------------------------------------------------------------------------------
selected() { [[ " ${folders[*]} " == *" $1 "* ]]; }
[ -f build/compile_commands.json ] || cmake --preset default >/dev/null
databases=(build/compile_commands.json)
if selected bench; then
  [ -f build-bench/compile_commands.json ] || cmake --preset bench >/dev/null
  databases+=(build-bench/compile_commands.json)
fi
# One database of the files to check: each file once, from the first database that has it.
units=$(python3 - "$root" "$work" "${#databases[@]}" "${databases[@]}" "${folders[@]}" <<'EOF'
import json, os, sys
root, work, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
databases, folders = sys.argv[4:4 + count], sys.argv[4 + count:]
entries, seen = [], set()
def take(entry):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.split(os.sep)[0] in folders and path not in seen:
        seen.add(path)
        entries.append(entry)
for database in databases:
    for entry in json.load(open(database)):
        take(entry)
for dirpath, _, names in os.walk(os.path.join(root, "examples")):
    for name in sorted(names):
        if name.endswith(".c"):
            take({"directory": root, "file": os.path.join(dirpath, name),
                  "arguments": ["cc", "-std=c99", "-Wall", "-Wextra", "-Wpedantic",
                                "-I" + os.path.join(root, "link", "include"), "-c", os.path.join(dirpath, name)]})
json.dump(entries, open(os.path.join(work, "compile_commands.json"), "w"), indent=1)
print(len(entries))
EOF
)
header_filter="^$root_re/($(IFS='|'; echo "${folders[*]}"))/"
echo "== clang-tidy: $units files and the headers they include, $(nproc) at a time"
t0=$SECONDS
tidy_status=0
run-clang-tidy -quiet -j "$(nproc)" -p "$work" -header-filter "$header_filter" >"$work/tidy.raw" 2>&1 || tidy_status=$?
# Without colours, the commands run and clang's counts; a header's finding once, not once per file
# that includes it.
sed -E 's/\x1b\[[0-9;]*m//g' "$work/tidy.raw" |
  { grep -vE '^(\S*clang-tidy[-0-9]* |[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$)' || true; } |
  sed -E "s|^$root_re/||" |
  awk '/^[^ ]+:[0-9]+:[0-9]+: (warning|error): / { keep = !seen[$0]++ } keep' >"$work/tidy.out"
cat "$work/tidy.out"
echo "   took $((SECONDS - t0)) s"
findings=$(grep -cE '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$work/tidy.out" || true)
if [ "$findings" -gt 0 ] || [ "$tidy_status" -ne 0 ]; then
  echo "lint: clang-tidy: $findings findings, by check:" >&2
  grep -oE '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[^]]+\]$' "$work/tidy.out" |
    sed -E 's/.*\[([^]]+)\]$/\1/; s/,-warnings-as-errors//' | sort | uniq -c | sort -rn >&2 || true
  failed+=(clang-tidy)
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: FAILED (${failed[*]}) in ${folders[*]}" >&2
  exit 1
fi
echo "lint: ${folders[*]}: clean"

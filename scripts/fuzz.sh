#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) in build-fuzz/ and
# runs each on a copy of its seed corpus for a fixed time.
#
#   scripts/fuzz.sh [seconds per target, default 60]
#
# Prints one line per target; on a crash or sanitizer report it prints the end of the
# fuzzer's output, keeps the reproducer in build-fuzz/findings/ and exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build-fuzz

# target:seed-folder, one per fuzz target.
targets=(
  "solver_job_fuzz:tests/data/jobs"
)

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found" >&2
  exit 1
fi

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DQUAV_SANITIZE=ON -DQUAV_FUZZ=ON -DQUAV_TESTS=ON -DQUAV_GUI=OFF -DQUAV_BENCH=OFF >"$build/configure.log" 2>&1 || {
  tail -n 30 "$build/configure.log" >&2
  exit 1
}
names=()
for t in "${targets[@]}"; do names+=("${t%%:*}"); done
cmake --build "$build" --target "${names[@]}" -j "$(nproc)" >"$build/build.log" 2>&1 || {
  tail -n 40 "$build/build.log" >&2
  exit 1
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings=$build/findings
mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
  name=${t%%:*}
  seeds=${t#*:}
  corpus=$(mktemp -d)
  cp "$seeds"/* "$corpus"/
  log=$build/$name.log
  if "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $name ran ${seconds}s, $runs inputs, no findings"
  else
    echo "fuzz: $name FAILED; reproducer in $findings/" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
  rm -rf "$corpus"
done
exit $status

#!/usr/bin/env bash
# The two-dimensional Poisson problem solved by QVSolver (bench_poisson) and by FreeFEM
# (P1, UMFPACK) on the same regular grids, printed side by side. Installs the Debian
# package freefem++ when FreeFem++ is missing (needs root), builds bench_poisson in
# Release, then runs both for each size.
#
#   bench/poisson_vs_freefem.sh [cells ...]     default: 100 316 (10,201 and 100,489 nodes)
#   BUILD=<folder> picks the build folder (default build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 316)

if ! command -v FreeFem++ >/dev/null 2>&1; then
  echo "installing freefem++ ..."
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq freefem++ >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAV_BENCH=ON -DQUAV_TESTS=OFF \
  -DQUAV_GUI=OFF >/dev/null
cmake --build "$build" --target bench_poisson -j4 >/dev/null

for cells in "${sizes[@]}"; do
  quav=$("$build/bin/bench_poisson" "$cells")
  ff=$(cd "$root/bench" && FreeFem++ -nw -v 0 poisson.edp -n "$cells" 2>/dev/null | grep '^FREEFEM')
  echo "== $(( (cells + 1) * (cells + 1) )) nodes =="
  echo "$quav"
  echo "$ff"
  qt=$(echo "$quav" | sed -n 's/.*total \([0-9.e+-]*\) s.*/\1/p')
  ft=$(echo "$ff" | sed -n 's/.*total \([0-9.e+-]*\) s.*/\1/p')
  awk -v q="$qt" -v f="$ft" 'BEGIN { printf "total: QVSolver %.3f s, FreeFEM %.3f s, ratio %.2f\n", q, f, q / f }'
done

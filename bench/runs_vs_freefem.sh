#!/usr/bin/env bash
# Whole runs of qvdriver beside FreeFEM (P1, UMFPACK) on the same problems, in one loop:
# every case runs RUNS times (default 3) and the median wall time, the median CPU time
# (user + system: QUAV shares the element form's Newton rows out between threads, FreeFEM
# runs on one) and the largest peak memory (/usr/bin/time) are printed, with the ratios
# QUAV / FreeFEM. Installs the Debian packages freefem++ and time when they are missing
# (needs root), builds qvdriver, qvs2dat and bench_squarejobs in Release, and writes the
# jobs into a scratch folder:
#
#   heat       bench/heat2d.QVS (difference form, 100 backward-Euler steps) meshed by
#              qvs2dat with d divisions a side: d = 93 gives 10,270 nodes, d = 295 gives
#              101,310; the same problem in heat.edp on the (n + 1)^2 grid, n = 100, 316.
#              Also the first step alone (the job cut at t = dt), where the factorisation
#              is not yet amortised.
#   diffusion  examples/diffusion2d.QVS (element form, the INTEGRAL2 sub variable, 100
#              steps) at d = 93; diffusion.edp at n = 100 (int2d of u after every step).
#   poisson    the steady Poisson job of bench_squarejobs, job file to results, on the
#              regular grid of (n + 1)^2 nodes, n = 316 and 632 (100,489 and 400,689
#              nodes); poisson.edp on the same grid.
#
#   bench/runs_vs_freefem.sh [case ...]     default: heat diffusion poisson
#   BUILD=<folder> picks the build folder (default build-bench), RUNS the repetitions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
runs=${RUNS:-3}
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(heat diffusion poisson)

missing=()
command -v FreeFem++ >/dev/null 2>&1 || missing+=(freefem++)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]} ..."
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAV_BENCH=ON -DQUAV_TESTS=OFF \
  -DQUAV_GUI=OFF >/dev/null
cmake --build "$build" --target qvdriver qvs2dat bench_squarejobs qvsolver qflib -j4 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY  # qvdriver runs in its console form

# median wall seconds, largest peak KB and median CPU seconds (user + system) of RUNS
# runs of a command: "seconds kilobytes cpu-seconds"
measure() {
  local times=() cpus=() mem=0 t m u s
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -f "%e %M %U %S" -o time.txt "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    read -r t m u s < time.txt
    times+=("$t")
    cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
    ((m > mem)) && mem=$m
  done
  local wall cpu
  wall=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  echo "$wall $mem $cpu"
}

# A document with its segments divided d times, meshed and compiled to JOB.
document() {  # source d job
  sed -E "s/^( +[0-9]+ +[0-9]+ +[-0-9.E+]+ +[-0-9.E+]+ +[-0-9.E+]+) +8 /\1 $2 /" "$1" > "${3%.*}.QVS"
  "$build/bin/qvs2dat" "${3%.*}.QVS" "$3" >/dev/null
}

compare() {  # label "quav-seconds quav-kb quav-cpu" "ff-seconds ff-kb ff-cpu"
  read -r qt qm qc <<< "$2"
  read -r ft fm fc <<< "$3"
  awk -v l="$1" -v qt="$qt" -v qm="$qm" -v qc="$qc" -v ft="$ft" -v fm="$fm" -v fc="$fc" 'BEGIN {
    printf "%-24s QUAV %7.2f s (CPU %7.2f s) %6.0f MB   FreeFEM %7.2f s (CPU %7.2f s) %6.0f MB   time ratio %.2f  CPU ratio %.2f  memory ratio %.2f\n",
           l, qt, qc, qm / 1024, ft, fc, fm / 1024, qt / ft, qc / fc, qm / fm }'
}

ff() { measure FreeFem++ -nw -v 0 "$root/bench/$1" "${@:2}"; }

for c in "${cases[@]}"; do
  case $c in
  heat)
    for pair in "93 100" "295 316"; do
      read -r d n <<< "$pair"
      document "$root/bench/heat2d.QVS" "$d" "HEAT$d.DAT"
      sed -E 's/^\$TEND .*/$TEND   1.00000000000000E-03/' "$root/bench/heat2d.QVS" > heat1.QVS
      document heat1.QVS "$d" "HEAT1_$d.DAT"
      nodes=$(grep -a -m1 ' /grid' "HEAT$d.DAT" | awk '{ print $1 }')
      compare "heat $nodes, first step" "$(measure "$build/bin/qvdriver" "HEAT1_$d.DAT")" \
        "$(ff heat.edp -n "$n" -steps 1)"
      compare "heat $nodes, 100 steps" "$(measure "$build/bin/qvdriver" "HEAT$d.DAT")" \
        "$(ff heat.edp -n "$n" -steps 100)"
      grep -a -A1 'time =  1.0000000E-01' "HEAT$d.LOG" | tail -1 | sed 's/^/    QUAV at t = 0.1: /'
    done
    ;;
  diffusion)
    document "$root/examples/diffusion2d.QVS" 93 DIFF93.DAT
    nodes=$(grep -a -m1 ' /grid' DIFF93.DAT | awk '{ print $1 }')
    compare "diffusion2d $nodes" "$(measure "$build/bin/qvdriver" DIFF93.DAT)" "$(ff diffusion.edp -n 100)"
    ;;
  poisson)
    for n in 316 632; do
      "$build/bin/bench_squarejobs" poisson "$n" "P$n.DAT"
      compare "poisson $(((n + 1) * (n + 1)))" "$(measure "$build/bin/qvdriver" "P$n.DAT")" \
        "$(ff poisson.edp -n "$n")"
    done
    ;;
  *) echo "unknown case $c" >&2; exit 2 ;;
  esac
done

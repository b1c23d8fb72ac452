#!/usr/bin/env bash
# Jobs run through the interactive program's execution monitor (bench_monitor: the
# monitor on the offscreen platform, as Execute shows it) beside the same jobs through
# qvdriver in its console form, as whole processes. The commands take turns, one run of
# each per round, so a load that changes while the loop runs touches all of them alike;
# the median wall time of each is printed with the ratio monitor / qvdriver.
#
#   heat1d     examples/heat1d.QVS compiled by qvs2dat (21 nodes, 100 steps)
#   poisson    the steady Poisson job of bench_squarejobs on the regular grid of the unit
#              square with 317 x 317 = 100,489 nodes
#
# Also the monitor with its watch list shown (three values per variable read at every
# refresh), and both programs' start-up alone (the monitor made and shown; qvdriver
# without a job), which the whole-process figures include.
#
#   bench/monitor_vs_driver.sh     BUILD=<folder> (default build-rel), ROUNDS (default 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-rel}
rounds=${ROUNDS:-21}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAV_BENCH=ON -DQUAV_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_monitor qvdriver qvs2dat bench_squarejobs qvsolver qflib -j4 >/dev/null

# The jobs' files go to memory when it can be had, so the disk's timing stays out.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/quav-monitor-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -m 700 run
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY  # qvdriver runs in its console form
cp "$root/examples/heat1d.QVS" .
"$build/bin/qvs2dat" heat1d.QVS HEAT1D.DAT >/dev/null
"$build/bin/bench_squarejobs" poisson 316 POISSON.DAT

python3 - "$build/bin" "$rounds" <<'PY'
import statistics, subprocess, sys, time
bin, rounds = sys.argv[1], int(sys.argv[2])
def loop(commands, rounds):
    times = {c: [] for c in commands}
    for c in commands:  # one warm-up run each
        subprocess.run([bin + '/' + c.split()[0]] + c.split()[1:], capture_output=True)
    for _ in range(rounds):
        for c in commands:
            start = time.perf_counter()
            subprocess.run([bin + '/' + c.split()[0]] + c.split()[1:], capture_output=True)
            times[c].append(time.perf_counter() - start)
    return {c: statistics.median(t) for c, t in times.items()}
def report(medians):
    driver = next(m for c, m in medians.items() if c.startswith('qvdriver '))
    for c, m in medians.items():
        ratio = '   %.3f of qvdriver' % (m / driver) if c.startswith('bench_monitor ') and '--startup' not in c else ''
        print('%-36s median %8.1f ms%s' % (c, 1000 * m, ratio))
report(loop(['qvdriver HEAT1D.DAT', 'bench_monitor HEAT1D.DAT', 'bench_monitor HEAT1D.DAT --watch',
             'qvdriver', 'bench_monitor --startup'], rounds))
report(loop(['qvdriver POISSON.DAT', 'bench_monitor POISSON.DAT', 'bench_monitor POISSON.DAT --watch'],
            max(5, rounds // 2)))
PY

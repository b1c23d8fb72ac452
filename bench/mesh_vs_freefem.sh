#!/bin/sh
# The mesh job beside FreeFEM's buildmesh on the unit disc: whole processes, same run.
#
#   bench/mesh_vs_freefem.sh [BUILD_DIR] [RUNS]
#
# For n = 63, 125, 250 and 500 divisions on each of the disc's four arcs (about 6,000,
# 25,000, 100,000 and 400,000 grid points), `qvs2dat --mesh-stats` meshes the bundled
# example document examples/disc.QVS with that division (load, closed-path check, rough
# mesh, refinement type 1, quality pass, neighbour lists, tables, statistics), and
# FreeFEM meshes the same circle with buildmesh and as many boundary points (4 n). Each
# process runs RUNS times (default 5) under hyperfine; the medians are printed with the
# node counts and the time per node.
#
# BUILD_DIR (default build-rel) is a Release build tree; the script builds qvs2dat there.
# FreeFEM (Debian package freefem++) and hyperfine are installed through scripts/deps.sh
# when missing; nothing else in the project needs them.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-build-rel}
runs=${2:-5}
cmake --build "$build" --target qvs2dat >/dev/null

if ! command -v FreeFem++ >/dev/null 2>&1 || ! command -v hyperfine >/dev/null 2>&1; then
    "$root/scripts/deps.sh" freefem++ hyperfine >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in 63 125 250 500; do
    # The example's four arcs with n divisions each (the division is the sixth field of a
    # segment row, columns 79-84).
    python3 - "$root/examples/disc.QVS" "$work/disc$n.QVS" "$n" <<'EOF'
import sys
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(src, newline='').read().split('\n')
inside = False
for i, line in enumerate(lines):
    if line.startswith('$SEG_LINE'):
        inside = True
    elif line.startswith('$END'):
        inside = False
    elif inside and len(line) > 84:
        lines[i] = line[:78] + '%6d' % n + line[84:]
open(dst, 'w', newline='').write('\n'.join(lines))
EOF
    cat >"$work/disc$n.edp" <<EOF
border C(t = 0, 2 * pi) { x = cos(t); y = sin(t); }
mesh Th = buildmesh(C($((4 * n))));
cout << "nodes " << Th.nv << endl;
EOF
    "$build/bin/qvs2dat" --mesh-stats "$work/disc$n.QVS" | awk '/^nodes/ {print $2}' >"$work/ours$n.nodes"
    FreeFem++ -nw -v 0 "$work/disc$n.edp" 2>/dev/null | awk '/^nodes/ {print $2}' >"$work/ff$n.nodes"
    hyperfine --runs "$runs" --warmup 1 --export-json "$work/t$n.json" \
        -n quav "'$build/bin/qvs2dat' --mesh-stats '$work/disc$n.QVS'" \
        -n freefem "FreeFem++ -nw -v 0 '$work/disc$n.edp'" >/dev/null 2>&1
done

python3 - "$work" <<'EOF'
import json, sys
work = sys.argv[1]
print(f"{'n':>4} {'mesher':<8}{'nodes':>9}{'median':>10}{'per node':>11}")
for n in (63, 125, 250, 500):
    results = {r["command"]: r for r in json.load(open(f"{work}/t{n}.json"))["results"]}
    for name, nodes in (("quav", f"{work}/ours{n}.nodes"), ("freefem", f"{work}/ff{n}.nodes")):
        count = int(open(nodes).read().split()[0])
        median = results[name]["median"]
        print(f"{n:>4} {name:<8}{count:>9}{median:>9.3f}s{median / count * 1e6:>9.2f}us")
EOF

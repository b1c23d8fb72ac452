#!/bin/sh
# The mesh job beside gmsh on the unit square, at about 1,000, 10,000 and 100,000 grid
# points: nodes, triangles, smallest and largest angle, wall time of each.
#
#   bench/mesh_vs_gmsh.sh [BUILD_DIR]
#
# BUILD_DIR (default build-rel) is a Release build configured with -DQUAV_BENCH=ON; the
# script builds bench_meshjob there. gmsh (Debian package gmsh) is installed when it is
# missing; nothing else in the project needs it. gmsh runs on one thread with its default
# algorithm, its mesh size chosen so that it makes as many nodes as our type 1 refinement
# (one correction of the size after a first run).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-rel}
cmake --build "$build" --target bench_meshjob >/dev/null

if ! command -v gmsh >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y gmsh >/dev/null 2>&1
    else
        sudo apt-get install -y gmsh >/dev/null 2>&1
    fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/bench_meshjob" --benchmark_format=json --benchmark_min_time=0.01 >"$work/ours.json" 2>/dev/null

python3 - "$work" <<'EOF'
import json, math, subprocess, sys, time

work = sys.argv[1]
ours = json.load(open(f"{work}/ours.json"))["benchmarks"]

def angles(p, q, r):
    out = []
    for a, b, c in ((p, q, r), (q, r, p), (r, p, q)):
        ux, uy, vx, vy = b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]
        out.append(math.degrees(math.atan2(abs(ux * vy - uy * vx), ux * vx + uy * vy)))
    return out

def gmsh(h):
    geo = f"{work}/square.geo"
    with open(geo, "w") as f:
        f.write(f"h = {h!r};\n"
                "Point(1) = {0, 0, 0, h}; Point(2) = {1, 0, 0, h};\n"
                "Point(3) = {1, 1, 0, h}; Point(4) = {0, 1, 0, h};\n"
                "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
                "Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};\n")
    msh = f"{work}/square.msh"
    start = time.perf_counter()
    subprocess.run(["gmsh", "-2", "-nt", "1", "-format", "msh2", "-o", msh, geo], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    lines = open(msh).read().split("\n")
    nodes, tris = {}, []
    i = lines.index("$Nodes")
    for line in lines[i + 2:i + 2 + int(lines[i + 1])]:
        f = line.split()
        nodes[f[0]] = (float(f[1]), float(f[2]))
    i = lines.index("$Elements")
    for line in lines[i + 2:i + 2 + int(lines[i + 1])]:
        f = line.split()
        if f[1] == "2":
            tris.append(f[-3:])
    lo, hi = 180.0, 0.0
    for t in tris:
        a = angles(*(nodes[v] for v in t))
        lo, hi = min(lo, *a), max(hi, *a)
    return len(nodes), len(tris), lo, hi, seconds

print(f"{'mesher':<22}{'nodes':>9}{'triangles':>11}{'min angle':>11}{'max angle':>11}{'time':>11}")
for b in ours:
    ms = b["real_time"] * {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    name = "quav " + b["name"].replace("BM_MeshSquare", "").replace("Type", "type ").replace("/real_time", "")
    print(f"{name:<22}{int(b['nodes']):>9}{int(b['triangles']):>11}{b['min_angle']:>11.1f}{b['max_angle']:>11.1f}{ms:>9.1f} ms")
for b in ours:
    if "Type1" not in b["name"]:
        continue
    target = int(b["nodes"])
    h = math.sqrt(2.0 / (math.sqrt(3.0) * target))
    n = gmsh(h)[0]
    h *= math.sqrt(n / target)
    n, t, lo, hi, s = gmsh(h)
    print(f"{'gmsh h=%.4g' % h:<22}{n:>9}{t:>11}{lo:>11.1f}{hi:>11.1f}{s * 1e3:>9.1f} ms")
EOF

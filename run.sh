#!/usr/bin/env bash
# Installs what is missing and builds everything in Release. With a display, opens the
# interactive program quav on a copy of the 2-D Poisson example in a fresh work folder.
# Without one, runs the bundled 1-D heat example through the batch driver in console
# mode and compares a few result values with the exact solution u = exp(-pi^2 t) sin(pi x).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAV_TESTS=OFF
cmake --build build -j "$(nproc)"

export LC_NUMERIC=C
root=$(pwd)

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/quav ]; then
  work=$(mktemp -d)
  cp examples/poisson2d.QVS "$work"/
  echo "== quav $work/poisson2d.QVS"
  exec build/bin/quav "$work/poisson2d.QVS"
fi

work=$(mktemp -d)
cp examples/*.QVS examples/*.QVD "$work"/
cp examples/*.DAT "$work"/ 2>/dev/null || true

# The job file of the example: compiled from the document, else the bundled one.
echo "== Job file: build/bin/qvs2dat heat1d.QVS heat1d.DAT"
if ! build/bin/qvs2dat "$work/heat1d.QVS" "$work/heat1d.DAT"; then
  if [ -f examples/heat1d.DAT ]; then
    echo "qvs2dat could not compile the example; using the bundled examples/heat1d.DAT"
    cp examples/heat1d.DAT "$work/heat1d.DAT"
  else
    echo "No job file for the example: qvs2dat cannot compile it yet and examples/heat1d.DAT is missing." >&2
    exit 1
  fi
fi

# heat1d.QVD runs the example's job with half the time step (heat1d-halfstep.DAT).
echo "== Run: build/bin/qvdriver heat1d.QVD   (console mode: no display)"
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/build/bin/qvdriver" heat1d.QVD) || status=$?
job=$work/heat1d-halfstep
echo "qvdriver exit status: $status (0 = clean run)"
echo "Job file:        $job.DAT"
echo "Solver log:      $job.LOG"
echo "Results:         $job.OUT (encoded), $job.QVO (plain text)"
[ -f "$job.ERR" ] && echo "Run summary:     $job.ERR: $(head -n 1 "$job.ERR")"
if [ ! -f "$job.QVO" ]; then
  echo "No plain-text results were written; the end of the log:" >&2
  tail -n 5 "$job.LOG" 2>/dev/null >&2 || true
  exit 1
fi

# .QVO: a header "PARMX,PARMY,nvar,nsub,nn", nn lines "x,y,attribute", then records:
# the time on a line, then one line per node with the values in 22-character fields.
echo "== u at the last output time, against exp(-pi^2 t) sin(pi x)"
awk '
  function abs(v) { return v < 0 ? -v : v }
  NR == 1 { split($0, h, ","); nn = h[5] + 0; next }
  NR <= 1 + nn { split($0, p, ","); x[NR - 1] = p[1] + 0; next }
  { k = (NR - 2 - nn) % (nn + 1); if (k == 0) t = $1 + 0; else u[k] = substr($0, 1, 22) + 0 }
  END {
    pi = 3.14159265358979
    printf "t = %g\n%10s %16s %16s %12s\n", t, "x", "u (QVSolver)", "exact", "difference"
    step = int((nn - 1) / 4); if (step < 1) step = 1
    for (i = 1; i <= nn; i += step) {
      exact = exp(-pi * pi * t) * sin(pi * x[i])
      printf "%10.4f %16.8e %16.8e %12.2e\n", x[i], u[i], exact, abs(u[i] - exact)
    }
  }' "$job.QVO"

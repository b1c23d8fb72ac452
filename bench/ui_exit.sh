#!/usr/bin/env bash
# How long the interactive program takes to end once its main window has closed: quav is
# started on a virtual display (Xvfb, with openbox as window manager unless --no-wm) with
# the heat example, left to show its window, and closed with Ctrl+Q (File > Exit) as a
# user would. xev watches the window: the time runs from the moment the X server unmaps it
# to the end of the process (the key's own way through xdotool, which takes up to half a
# second on a loaded machine, is not counted). Prints every run and the median (the figure
# bench/README.md quotes).
#
#   bench/ui_exit.sh [BUILD_DIR] [RUNS] [--no-wm]   (default build, 15 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-15}
wm=openbox
[ "${3:-}" = --no-wm ] && wm=none
./scripts/deps.sh xvfb xdotool openbox x11-utils >/dev/null
source scripts/xdisplay.sh
quav="$PWD/$build/bin/quav"
work=$(mktemp -d)
trap 'stopDisplay; rm -rf "$work"' EXIT
startDisplay "$wm"
cp examples/heat1d.QVS "$work/heat1d.QVS"
times=()
for i in $(seq "$runs"); do
  startQuav "$work" "$work/heat1d.QVS"
  sleep 0.5
  rm -f "$work/unmapped"
  # EPOCHREALTIME is read without starting a process.
  (xev -id "$quavWindow" -event structure 2>/dev/null | while read -r line; do
     case $line in UnmapNotify*|DestroyNotify*) echo "$EPOCHREALTIME" > "$work/unmapped"; break ;; esac
   done) &
  watcher=$!
  sleep 0.3
  xdotool windowfocus --sync "$quavWindow"
  xdotool key ctrl+q
  wait "$quavPid"
  t1=$EPOCHREALTIME
  for _ in $(seq 100); do [ -s "$work/unmapped" ] && break; sleep 0.05; done
  kill $watcher 2>/dev/null || true
  ms=$(awk -v a="$(cat "$work/unmapped")" -v b="$t1" 'BEGIN { printf "%d", (b - a) * 1000 }')
  times+=("$ms")
  echo "run $i: ${ms} ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; print "median " m " ms, max " a[NR] " ms"}'

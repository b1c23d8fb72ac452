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
wm=${3:-}
./scripts/deps.sh xvfb xdotool openbox x11-utils >/dev/null
quav="$PWD/$build/bin/quav"
work=$(mktemp -d)
f=$(mktemp)
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$f" >/dev/null 2>&1 &
xpid=$!
wmpid=""
cleanup() { [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null; kill "$xpid" 2>/dev/null; rm -rf "$work" "$f"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$f")"
if [ "$wm" != --no-wm ]; then openbox >/dev/null 2>&1 & wmpid=$!; sleep 1; fi
mkdir -m 700 "$work/run"
cp examples/heat1d.QVS "$work/heat1d.QVS"
times=()
for i in $(seq "$runs"); do
  HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb \
    "$quav" "$work/heat1d.QVS" >/dev/null 2>&1 &
  pid=$!
  w=""
  for _ in $(seq 200); do
    w=$(xdotool search --pid $pid --onlyvisible --name . 2>/dev/null | head -1 || true)
    [ -n "$w" ] && break
    sleep 0.05
  done
  sleep 0.5
  rm -f "$work/unmapped"
  # EPOCHREALTIME is read without starting a process.
  (xev -id "$w" -event structure 2>/dev/null | while read -r line; do
     case $line in UnmapNotify*|DestroyNotify*) echo "$EPOCHREALTIME" > "$work/unmapped"; break ;; esac
   done) &
  watcher=$!
  sleep 0.3
  xdotool windowfocus --sync "$w"
  xdotool key ctrl+q
  wait $pid
  t1=$EPOCHREALTIME
  for _ in $(seq 100); do [ -s "$work/unmapped" ] && break; sleep 0.05; done
  kill $watcher 2>/dev/null || true
  t0=$(cat "$work/unmapped")
  ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%d", (b - a) * 1000 }')
  times+=("$ms")
  echo "run $i: ${ms} ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; print "median " m " ms, max " a[NR] " ms"}'

#!/usr/bin/env bash
# Starts quav ten times on a virtual display, with and without a window manager (openbox),
# and closes it each time as a user would (Ctrl+Q); before each close it prints where the
# window stands (its client area from xwininfo, and its frame: the client area with the
# window manager's _NET_FRAME_EXTENTS) and after it what the settings store holds. The window must come back exactly where and as large as it was
# left; on the second start it is moved and resized (to x = -4, partly off the screen's
# left edge), which must hold too.
#
#   scripts/placement_restarts.sh [BUILD_DIR] [SHOT.png]   (default build; a screenshot of
#                                                        the last start with openbox)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shot=${2:-}
./scripts/deps.sh xvfb xdotool openbox x11-utils imagemagick >/dev/null
quav="$PWD/$build/bin/quav"

run() {  # run WM_NAME
  local wm=$1 f xpid wmpid="" home pid w
  f=$(mktemp)
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$f" >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$f")"
  rm -f "$f"
  if [ "$wm" = openbox ]; then openbox >/dev/null 2>&1 & wmpid=$!; sleep 1; fi
  home=$(mktemp -d)
  mkdir -m 700 "$home/run"
  echo "== $wm"
  for i in $(seq 10); do
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb "$quav" >/dev/null 2>&1 &
    pid=$!
    w=""
    for _ in $(seq 100); do
      w=$(xdotool search --pid $pid --onlyvisible --name . 2>/dev/null | head -1 || true)
      [ -n "$w" ] && break
      sleep 0.1
    done
    sleep 1
    if [ "$i" = 2 ]; then  # the user moves and resizes it
      xdotool windowsize --sync "$w" 500 330 windowmove --sync "$w" -4 60 2>/dev/null || true
      sleep 0.5
    fi
    local client frame
    client=$(xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{wd=$NF} /Height:/{h=$NF} END{print x","y" "wd"x"h}')
    # The frame: the client area widened by the window manager's frame extents.
    frame=$(xprop -id "$w" _NET_FRAME_EXTENTS | awk -v c="$client" -F'[=,]' '
      { l=$2; r=$3; t=$4; b=$5 } END { split(c, p, /[ ,x]/); if (l == "") { l=r=t=b=0 }
        printf "%d,%d %dx%d", p[1]-l, p[2]-t, p[3]+l+r, p[4]+t+b }')
    if [ "$i" = 10 ] && [ "$wm" = openbox ] && [ -n "$shot" ]; then import -window root "$shot"; fi
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key ctrl+q
    wait $pid || true
    local stored
    stored=$(awk -F'[=:]' '/^Window(Left|Top|Right|Bottom)=/{v=$3; if (v > 2147483647) v -= 4294967296; printf "%s=%d ", $1, v}' "$home/config/Morva/QUAV2.conf")
    printf 'start %2d: client %-18s frame %-18s stored %s\n' "$i" "$client" "$frame" "$stored"
  done
  [ -n "$wmpid" ] && kill $wmpid
  kill $xpid
  wait $xpid 2>/dev/null || true
  rm -rf "$home"
}

run none
run openbox

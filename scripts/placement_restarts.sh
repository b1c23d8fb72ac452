#!/usr/bin/env bash
# Starts quav ten times on a virtual display, with and without a window manager (openbox),
# and closes it each time as a user would (Ctrl+Q); before each close it prints where the
# window stands (its client area from xwininfo, and its frame: the client area with the
# window manager's _NET_FRAME_EXTENTS) and after it what the settings store holds. The
# window must come back exactly where and as large as it was left; on the second start it
# is moved and resized (to x = -4, partly off the screen's left edge), which must hold too.
# A last round under openbox starts maximised: the rectangle it is restored to must stay.
#
#   scripts/placement_restarts.sh [BUILD_DIR] [SHOT.png]   (default build; a screenshot of
#                                                        the last start with openbox)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shot=${2:-}
./scripts/deps.sh xvfb xdotool openbox x11-utils imagemagick >/dev/null
source scripts/xdisplay.sh
quav="$PWD/$build/bin/quav"
trap stopDisplay EXIT

run() {  # run none|openbox [maximised]
  local wm=$1 how=${2:-} home client frame stored
  startDisplay "$wm"
  home=$(mktemp -d)
  echo "== $wm $how"
  if [ "$how" = maximised ]; then
    mkdir -p "$home/config/Morva"
    printf 'StartupWindow=dword:2\nWindowState=dword:2\nWindowLeft=dword:100\nWindowTop=dword:90\nWindowRight=dword:700\nWindowBottom=dword:490\n' \
      > "$home/config/Morva/QUAV2.conf"
  fi
  for i in $(seq 10); do
    startQuav "$home"
    sleep 1
    if [ "$i" = 2 ] && [ "$how" != maximised ]; then  # the user moves and resizes it
      xdotool windowsize --sync "$quavWindow" 500 330 windowmove --sync "$quavWindow" -4 60 2>/dev/null || true
      sleep 0.5
    fi
    client=$(xwininfo -id "$quavWindow" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                                             /Width:/{wd=$NF} /Height:/{h=$NF} END{print x","y" "wd"x"h}')
    # The frame: the client area widened by the window manager's frame extents.
    frame=$(xprop -id "$quavWindow" _NET_FRAME_EXTENTS | awk -v c="$client" -F'[=,]' '
      { l=$2; r=$3; t=$4; b=$5 } END { split(c, p, /[ ,x]/); if (l == "") { l=r=t=b=0 }
        printf "%d,%d %dx%d", p[1]-l, p[2]-t, p[3]+l+r, p[4]+t+b }')
    if [ "$i" = 10 ] && [ "$wm" = openbox ] && [ -z "$how" ] && [ -n "$shot" ]; then import -window root "$shot"; fi
    xdotool windowfocus --sync "$quavWindow" 2>/dev/null || true
    xdotool key ctrl+q
    wait "$quavPid" || true
    stored=$(awk -F'[=:]' '/^Window(State|Left|Top|Right|Bottom)=/{v=$3; if (v > 2147483647) v -= 4294967296; printf "%s=%d ", $1, v}' \
               "$home/config/Morva/QUAV2.conf")
    printf 'start %2d: client %-18s frame %-18s stored %s\n' "$i" "$client" "$frame" "$stored"
  done
  stopDisplay
  rm -rf "$home"
}

run none
run openbox
run openbox maximised

# Shell functions for scripts that look at quav on a virtual display (sourced, not run).
# Needs xvfb, xdotool and, for a window manager, openbox.
#
#   startDisplay [openbox]   starts Xvfb on a free display (and openbox), exports DISPLAY;
#                            stopDisplay ends what it started
#   startQuav HOME [ARGS..]  starts quav ($quav) with HOME and its config and runtime
#                            folders under HOME; sets quavPid and quavWindow (its main
#                            window, once it shows)

startDisplay() {
  local f
  f=$(mktemp)
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$f" >/dev/null 2>&1 &
  xvfbPid=$!
  for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$f")"
  rm -f "$f"
  wmPid=""
  if [ "${1:-}" = openbox ]; then openbox >/dev/null 2>&1 & wmPid=$!; sleep 1; fi
}

stopDisplay() {
  if [ -n "${wmPid:-}" ]; then kill "$wmPid" 2>/dev/null || true; fi
  if [ -n "${xvfbPid:-}" ]; then
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
  fi
  wmPid=""
  xvfbPid=""
}

startQuav() {
  local home=$1
  shift
  mkdir -p "$home/config"
  mkdir -p -m 700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb "$quav" "$@" >/dev/null 2>&1 &
  quavPid=$!
  quavWindow=""
  for _ in $(seq 200); do
    quavWindow=$(xdotool search --pid "$quavPid" --onlyvisible --name . 2>/dev/null | head -1 || true)
    [ -n "$quavWindow" ] && break
    sleep 0.05
  done
}

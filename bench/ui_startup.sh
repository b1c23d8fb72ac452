#!/usr/bin/env bash
# Whole-process start-up of the interactive program on a document of about 100,000 grid
# points: `bench_ui --open-once DOC` starts the application, takes the lock, loads the
# document, makes and shows the main window (offscreen) and exits once it is exposed.
# Prints hyperfine's statistics (the median is the figure bench/README.md quotes).
#
#   bench/ui_startup.sh [BUILD_DIR]     (default build-rel, configured with -DQUAV_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
./scripts/deps.sh hyperfine
cmake --build "$build" --target bench_ui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && QT_QPA_PLATFORM=offscreen "$OLDPWD/$build/bin/bench_ui" --make-document 295)
export QT_QPA_PLATFORM=offscreen
hyperfine --warmup 2 --runs 15 --export-json "$work/startup.json" \
  "$build/bin/bench_ui --open-once $work/295.QVS"
python3 -c "import json,statistics,sys; r=json.load(open(sys.argv[1]))['results'][0]; print('median %.0f ms' % (1000*statistics.median(r['times'])))" "$work/startup.json"

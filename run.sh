#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the main job on a bundled example.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAV_TESTS=OFF
cmake --build build -j "$(nproc)"

export LC_NUMERIC=C
work=$(mktemp -d)
cp examples/*.QVS "$work"/ 2>/dev/null || true
doc=$work/heat1d.QVS
echo "Loading and resaving the bundled example $(basename "$doc") with qvs2dat"
build/bin/qvs2dat --resave "$doc" "$work/heat1d-resaved.QVS"
if cmp -s "$doc" "$work/heat1d-resaved.QVS"; then
  echo "Resaved byte for byte: $work/heat1d-resaved.QVS"
else
  echo "Resaved (normalised): $work/heat1d-resaved.QVS"
fi

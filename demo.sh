#!/usr/bin/env bash
# Builds a release configuration and runs the main job on a sample it makes.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
cli="$build/bin/velto-cli"

out=demo-out
mkdir -p "$out"
cat > "$out/demo.avs" <<'AVS'
# Two coloured pieces joined, the first ten frames of the second frozen on its fifth.
a = BlankClip(length=30, width=320, height=240, pixel_type="YV12", fps=30000, fps_denominator=1001, color=$2040C0)
b = BlankClip(a, color=$C04020)
a ++ b.FreezeFrame(0, 9, 4)
AVS
"$cli" render "$out/demo.avs" -o "$out/demo.y4m"
echo "demo: rendered $out/demo.avs to $out/demo.y4m"
ffprobe -v error -count_frames -show_entries stream=width,height,r_frame_rate,nb_read_frames -of default=nw=1 "$out/demo.y4m"

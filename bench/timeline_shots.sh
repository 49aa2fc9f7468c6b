#!/usr/bin/env bash
# Screenshots of the metric timeline on a collected film: telecined test
# pictures, a stretch of plainly interlaced (combed) video, another telecined
# scene. Needs xvfb-run.
#
# usage: bench/timeline_shots.sh [build-dir] [outdir]
# The build dir must be configured with -DVELTO_BENCH=ON (default: the preset
# bench's, build/bench).
set -euo pipefail
source "$(dirname "$0")/build_folder.sh"
build=$(cd "$(build_folder bench "${1:-}")" && pwd)
out=$(mkdir -p "${2:-$build/timeline-shots}" && cd "${2:-$build/timeline-shots}" && pwd)
cmake --build "$build" --target timeline_shots velto-cli >/dev/null
clip="$out/film.mkv"
if [ ! -f "$clip.vpj" ]; then
    ffmpeg -nostdin -v error -y \
        -f lavfi -i "testsrc2=size=320x240:rate=24000/1001:duration=10" \
        -f lavfi -i "mandelbrot=size=320x240:rate=60000/1001" \
        -f lavfi -i "testsrc=size=320x240:rate=24000/1001:duration=8" \
        -filter_complex "[0]telecine=first_field=t:pattern=23,setfield=tff[a];\
[1]trim=duration=4,tinterlace=mode=interleave_top,setfield=tff,fps=30000/1001[b];\
[2]telecine=first_field=t:pattern=23,setfield=tff[c];[a][b][c]concat=n=3,format=yuv420p[v]" \
        -map "[v]" -c:v ffv1 -field_order tt "$clip"
    (cd "$out" && "$build/bin/velto-cli" collect film.mkv -o film.mkv.vpj --plugins Telecide,Decimate,SCXvid)
fi
xvfb-run -a -s '-screen 0 1600x1000x24' "$build/bin/timeline_shots" "$clip.vpj" "$out"

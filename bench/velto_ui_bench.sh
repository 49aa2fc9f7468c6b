#!/usr/bin/env bash
# The editor's main window over a 20-minute 720x480 interlaced MPEG-2 clip and
# a 200,000-frame project (the clip spliced six times by a script).
#
# usage: bench/velto_ui_bench.sh [build-dir] [minutes]
# Then the same clip through the engine chain alone, per frame (bench_velto_ui_chain).
# The build dir must be configured with -DVELTO_BENCH=ON (default: the preset
# bench's, build/bench); clips are made once inside it.
set -euo pipefail
source "$(dirname "$0")/build_folder.sh"
build=$(build_folder bench "${1:-}")
minutes=${2:-20}
cmake --build "$build" --target bench_velto_ui bench_velto_ui_chain >/dev/null
dir="$(cd "$build" && pwd)/bench-data"
mkdir -p "$dir"
clip="$dir/mpeg2_720x480_interlaced_${minutes}min.ts"
if [ ! -f "$clip" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -t $((minutes * 60)) \
        -vf "noise=alls=12:allf=t" -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k \
        -flags +ilme+ildct -top 1 -g 15 -bf 2 -f mpegts "$clip"
fi
long="$dir/spliced_${minutes}min_x6.avs"
printf 'c = FFVideoSource("%s")\r\nAlignedSplice(c, c, c, c, c, c)\r\n' "$clip" > "$long"

export QT_QPA_PLATFORM=offscreen
for timeline in off on; do
    echo "== $clip (metric timeline $timeline)"
    "$build/bin/bench_velto_ui" "$clip" "$dir/ui-work" --timeline $timeline
    echo "== $long (metric timeline $timeline)"
    "$build/bin/bench_velto_ui" "$long" "$dir/ui-work" --steps 100 --jumps 50 --timeline $timeline
done
echo "== the display chain alone (source, RGB32 conversion): $clip"
"$build/bin/bench_velto_ui_chain" "$clip"

#!/usr/bin/env bash
# The Tools window and the preview over a 200,000-frame project: a short
# telecined 720x480 clip spliced 8,192 times by a script, cut to 200,000 frames.
#
# usage: bench/velto_tools_bench.sh [build-dir] [repeat]
# The build dir must be configured with -DVELTO_BENCH=ON (default: the preset
# bench's, build/bench); the clip is made once inside it.
set -euo pipefail
source "$(dirname "$0")/build_folder.sh"
build=$(build_folder bench "${1:-}")
repeat=${2:-50}
cmake --build "$build" --target bench_velto_tools >/dev/null
dir="$(cd "$build" && pwd)/bench-data"
mkdir -p "$dir"
clip="$dir/telecined_720x480_60.mkv"
if [ ! -f "$clip" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -frames:v 60 \
        -vf "telecine=first_field=t:pattern=23,setfield=tff" -c:v ffv1 -field_order tt "$clip"
fi
long="$dir/feature_200000.avs"
{
    printf 'c = FFVideoSource("%s")\r\n' "$clip"
    for _ in $(seq 13); do printf 'c = c ++ c\r\n'; done
    printf 'Trim(c, 0, 199999)\r\n'
} > "$long"
export QT_QPA_PLATFORM=offscreen
"$build/bin/bench_velto_tools" "$long" "$dir/tools-work" --repeat "$repeat"

#!/usr/bin/env bash
# Sequential decoding of one MPEG-2 720x480 interlaced clip through the engine,
# through FFMS2 directly and with `ffmpeg -f null`, plus random-access latency.
#
# usage: bench/decode_bench.sh [build-dir] [seconds of video]
# The build dir must be configured with -DVELTO_BENCH=ON (default: the preset
# bench's, build/bench); the clip is made once
# with ffmpeg inside it.
set -euo pipefail
source "$(dirname "$0")/build_folder.sh"
build=$(build_folder bench "${1:-}")
seconds=${2:-60}
cmake --build "$build" --target decode_bench >/dev/null
dir="$build/bench-data"
mkdir -p "$dir"
clip="$dir/mpeg2_720x480_interlaced_${seconds}s.ts"
if [ ! -f "$clip" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -t "$seconds" \
        -vf "noise=alls=12:allf=t" -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k \
        -flags +ilme+ildct -top 1 -g 15 -bf 2 -f mpegts "$clip"
fi
frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$clip" | tr -d ", " | grep -m1 .)
echo "clip: $clip ($frames frames)"

"$build/bin/decode_bench" "$clip" 300

for threads in 1 0; do
    start=$(date +%s.%N)
    ffmpeg -nostdin -v error -threads "$threads" -i "$clip" -f null -
    end=$(date +%s.%N)
    awk -v f="$frames" -v s="$start" -v e="$end" -v t="$threads" \
        'BEGIN { printf "ffmpeg -f null (-threads %s): %.1f fps\n", (t == 0 ? "auto" : t), f / (e - s) }'
done

#!/usr/bin/env bash
# Deinterlacer throughput at 720x480 on a full clip, beside ffmpeg's yadif and
# bwdif on the same raw file, in one run. Usage:
#   bench/deinterlace_bench.sh [build-dir] [frames]
# The build dir must be configured with -DVELTO_BENCH=ON (default: the preset
# bench's, build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_folder.sh
build=$(build_folder bench "${1:-}")
frames=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target deinterlace_throughput >/dev/null
clip=$work/interlaced_720x480.yuv
# Camera-like 60p content (rendered large, scaled down), interlaced to 30i TFF.
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1440x960:rate=60000/1001,scale=720:480:flags=bicubic" \
    -vf tinterlace=mode=interleave_top -frames:v "$frames" -pix_fmt yuv420p -f rawvideo "$clip"

ffmpeg_fps() { # filter; ffmpeg's own timing of its processing loop (rtime)
    local rtime
    rtime=$(ffmpeg -nostdin -hide_banner -nostats -benchmark -f rawvideo -pix_fmt yuv420p -s 720x480 \
        -r 30000/1001 -i "$clip" -vf "setfield=tff,$1" -f null - 2>&1 | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    echo "$frames / $rtime" | bc -l
}

echo "clip: $frames frames 720x480 yuv420p TFF, $(nproc) cores"
yadif=$(ffmpeg_fps yadif)
bwdif=$(ffmpeg_fps bwdif)
source_only=$(ffmpeg_fps null)
printf '%-30s %6d frames %9.1f fps\n' "ffmpeg source only" "$frames" "$source_only"
printf '%-30s %6d frames %9.1f fps\n' "ffmpeg yadif" "$frames" "$yadif"
printf '%-30s %6d frames %9.1f fps\n' "ffmpeg bwdif" "$frames" "$bwdif"
"$build/bin/deinterlace_throughput" "$clip" 720 480 tff | while read -r line; do
    fps=$(awk '{print $(NF-1)}' <<<"$line")
    printf '%s   x%.2f yadif  x%.2f bwdif\n' "$line" "$(echo "$fps / $yadif" | bc -l)" "$(echo "$fps / $bwdif" | bc -l)"
done

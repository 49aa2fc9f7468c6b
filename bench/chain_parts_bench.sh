#!/usr/bin/env bash
# Processor time of the collector's common plugin chains against the sum of
# their plugins run alone, on a DVD-like 720x480 telecined MPEG-2 (index
# cached), with the commands taking turns. A chain that costs more than its
# parts computes or decodes something again (the goal is at most 1.2x).
#   bench/chain_parts_bench.sh [build-dir] [minutes] [rounds]
# Build dir: a Release build (default: the preset release's, build/release).
# CHAIN_BENCH_CLIP=FILE keeps the video (made when missing) for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_folder.sh
build=$(build_folder release "${1:-}")
cmake --build "$build" --target velto-cli > /dev/null
minutes=${2:-1}
rounds=${3:-3}
cli=$build/bin/velto-cli
[ -x "$cli" ] || { echo "missing $cli (build velto-cli in a Release build dir)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

video=${CHAIN_BENCH_CLIP:-$work/dvd.m2v}
frames=$((minutes * 60 * 24000 / 1001 * 5 / 4))
if [ ! -s "$video" ]; then
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" \
        -vf "noise=c0s=4:c0f=t+u,telecine=first_field=t:pattern=23,setfield=tff" -frames:v "$frames" \
        -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 15 -flags +ilme+ildct -top 1 -pix_fmt yuv420p "$video"
fi
"$cli" collect "$video" -o "$work/index.vpj" --plugins TDecimate > /dev/null 2>&1

chains=(TFM,TDecimate Telecide,Decimate Telecide,TDecimate TFM+TelecideMetrics,TDecimate
        TFM+TelecideMetrics,Decimate SCXvid,TFM,TDecimate SCXvid,TFM+TelecideMetrics,TDecimate)
# Every plugin of every chain, once.
parts=()
for chain in "${chains[@]}"; do
    IFS=, read -r -a list <<< "$chain"
    for p in "${list[@]}"; do [[ " ${parts[*]} " == *" $p "* ]] || parts+=("$p"); done
done

cpu_seconds() { # plugins: least-so-far is kept by the caller
    /usr/bin/time -f "%U %S" -o "$work/time" "$cli" collect "$video" -o "$work/out.vpj" --plugins "$1" \
        > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ print $1 + $2 }' "$work/time"
}
declare -A best
for round in $(seq 1 "$rounds"); do
    for plugins in "${parts[@]}" "${chains[@]}"; do
        c=$(cpu_seconds "$plugins")
        if [ -z "${best[$plugins]:-}" ] || [ "$(echo "$c < ${best[$plugins]}" | bc -l)" = 1 ]; then best[$plugins]=$c; fi
    done
done

echo "$frames frames 720x480 MPEG-2 ($(basename "$video")), $(nproc) cores, least CPU time of $rounds rounds"
for p in "${parts[@]}"; do printf '%-40s CPU %7.2f s\n' "$p (alone)" "${best[$p]}"; done
for chain in "${chains[@]}"; do
    IFS=, read -r -a list <<< "$chain"
    sum=0
    for p in "${list[@]}"; do sum=$(echo "$sum + ${best[$p]}" | bc -l); done
    printf '%-40s CPU %7.2f s   parts %7.2f s   %5.2fx its parts\n' "$chain" "${best[$chain]}" "$sum" \
        "$(echo "${best[$chain]} / $sum" | bc -l)"
done

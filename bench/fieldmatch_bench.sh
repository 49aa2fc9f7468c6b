#!/usr/bin/env bash
# Collector-style runs of the two field-matching chains (every frame pulled
# once, in order) side by side with ffmpeg's field matching and with decoding
# alone, on a 720x480 interlaced MPEG-2 clip of telecined film.
#
#   bench/fieldmatch_bench.sh [build dir] [clip]
#
# The build dir must hold bin/fieldmatch_bench (configure with -DVELTO_BENCH=ON).
# Without a clip, one is made with ffmpeg (100 s of telecined testsrc2).
# Every command runs three times, interleaved; the best time of each counts.
# Chains: FFVideoSource -> Telecide(debug=true) -> Decimate(mode=2, debug=true);
# FFVideoSource -> TFM(output=...) -> TDecimate(mode=1, Output=...); and the
# latter with the collector's TFM arguments (micout=2, mode=0, field=0, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/build_folder.sh"
build=$(build_folder bench "${1:-}")
[ -n "${1:-}" ] || cmake --build "$build" --target fieldmatch_bench > /dev/null
clip=${2:-}
tool=$build/bin/fieldmatch_bench
[ -x "$tool" ] || { echo "missing $tool (build the fieldmatch_bench target)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$clip" ]; then
    clip=$work/telecined.m2v
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=720x480:rate=24000/1001 -frames:v 2400 \
        -vf telecine=first_field=t:pattern=23,setfield=tff -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 2M \
        -flags +ilme+ildct -top 1 -pix_fmt yuv420p "$clip"
fi
frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$clip")

now() { date +%s.%N; }
seconds() { # runs a command, prints its wall time
    local start end
    start=$(now)
    "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

names=(decode ffmpeg_fieldmatch engine_source telecide_decimate tfm_tdecimate tfm_collector_args)
declare -A best
"$tool" telecide "$clip" > /dev/null 2>&1 || true # index the clip once (FFMS2 keeps the index)
for round in 1 2 3; do
    best[decode]=$(min "${best[decode]:-}" "$(seconds ffmpeg -nostdin -v error -i "$clip" -f null -)")
    best[ffmpeg_fieldmatch]=$(min "${best[ffmpeg_fieldmatch]:-}" \
        "$(seconds ffmpeg -nostdin -v error -i "$clip" -vf fieldmatch,decimate -f null -)")
    best[engine_source]=$(min "${best[engine_source]:-}" "$(seconds "$tool" source "$clip")")
    best[telecide_decimate]=$(min "${best[telecide_decimate]:-}" "$(seconds "$tool" telecide "$clip")")
    best[tfm_tdecimate]=$(min "${best[tfm_tdecimate]:-}" "$(seconds "$tool" tfm "$clip")")
    best[tfm_collector_args]=$(min "${best[tfm_collector_args]:-}" "$(seconds "$tool" tfm-collector "$clip")")
done

echo "clip: $clip ($frames frames, 720x480 MPEG-2), best of 3 runs, $(nproc) cores"
printf "%-22s %9s %9s %14s %14s\n" chain seconds fps "vs ffmpeg fm" "vs decode"
for name in "${names[@]}"; do
    t=${best[$name]}
    awk -v n="$name" -v t="$t" -v f="$frames" -v fm="${best[ffmpeg_fieldmatch]}" -v d="${best[decode]}" \
        'BEGIN { printf "%-22s %9.3f %9.1f %13.2fx %13.2fx\n", n, t, f / t, fm / t, d / t }'
done

#!/usr/bin/env bash
# Whole-command speed of `velto-cli collect` on a DVD-like 720x480 telecined
# MPEG-2 (6 Mbit/s, interlaced coding), beside ffmpeg decoding the same file
# and ffmpeg's own field matching and decimation, measured in one run with
# the commands taking turns. The video's index is made before the timed runs.
#   bench/collect_speed_bench.sh [build-dir] [minutes] [rounds] [reference-build-dir]
# Build dir: a Release build (default: the preset release's, build/release).
# With a reference build (say, of the main branch), its collections take their
# turns beside this build's, and their times are compared.
# Reported per command: the best wall time and the least CPU time (user +
# system) of the rounds, and each collection's speed as a share of the
# decoding speed (decode time / collect time) and of ffmpeg's chain, by wall
# time and by CPU time. `collect SCXvid` alone shows what the scene-change
# pass costs on top of decoding; the chain with SCXvid cannot be faster, as
# the Xvid encoder codes every frame in order on one thread.
# COLLECT_BENCH_CLIP=FILE keeps the video (made when missing) for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_folder.sh
build=$(build_folder release "${1:-}")
cmake --build "$build" --target velto-cli > /dev/null
minutes=${2:-5}
rounds=${3:-3}
reference=${4:-}
cli=$build/bin/velto-cli
[ -x "$cli" ] || { echo "missing $cli (build velto-cli in a Release build dir)" >&2; exit 2; }
[ -z "$reference" ] || [ -x "$reference/bin/velto-cli" ] || { echo "missing $reference/bin/velto-cli" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

video=${COLLECT_BENCH_CLIP:-$work/dvd.m2v}
film_frames=$((minutes * 60 * 24000 / 1001 + 1))
frames=$((film_frames * 5 / 4)) # 3:2 pulldown
if [ ! -s "$video" ]; then
    # Ordinary motion with light grain, telecined 3:2 and coded like a DVD.
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" \
        -vf "noise=c0s=4:c0f=t+u,telecine=first_field=t:pattern=23,setfield=tff" -frames:v "$frames" \
        -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 15 -flags +ilme+ildct -top 1 -pix_fmt yuv420p "$video"
fi
frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of default=noprint_wrappers=1:nokey=1 "$video")

# The first collection makes the index; the timed ones find it cached.
"$cli" collect "$video" -o "$work/index.vpj" --plugins TDecimate > /dev/null 2>&1

seconds() { # command...: wall and CPU seconds of one run
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ print $1, $2 + $3 }' "$work/time"
}
names=("ffmpeg decode" "ffmpeg fieldmatch,decimate")
commands=("$(printf '%q ' ffmpeg -nostdin -v error -i "$video" -f null -)"
          "$(printf '%q ' ffmpeg -nostdin -v error -i "$video" -vf fieldmatch=order=tff,decimate -f null -)")
collects=(TFM,TDecimate SCXvid,TFM,TDecimate SCXvid)
for builds in "$build" ${reference:+"$reference"}; do
    for plugins in "${collects[@]}"; do
        names+=("collect $plugins${reference:+ ($(basename "$builds"))}")
        commands+=("$(printf '%q ' "$builds/bin/velto-cli" collect "$video" -o "$work/out.vpj" --plugins "$plugins")")
    done
done
declare -a best cpu
for round in $(seq 1 "$rounds"); do
    for i in "${!names[@]}"; do
        read -r t c < <(eval "seconds ${commands[$i]}")
        if [ -z "${best[$i]:-}" ] || [ "$(echo "$t < ${best[$i]}" | bc -l)" = 1 ]; then best[$i]=$t; fi
        if [ -z "${cpu[$i]:-}" ] || [ "$(echo "$c < ${cpu[$i]}" | bc -l)" = 1 ]; then cpu[$i]=$c; fi
    done
done

echo "$frames frames 720x480 MPEG-2 ($(basename "$video")), $(nproc) cores, best of $rounds"
for i in "${!names[@]}"; do
    printf '%-44s %7.2f s %7.1f fps   CPU %7.2f s\n' "${names[$i]}" "${best[$i]}" \
        "$(echo "$frames / ${best[$i]}" | bc -l)" "${cpu[$i]}"
done
for i in "${!names[@]}"; do
    [ "$i" -ge 2 ] || continue
    printf '%-44s %5.2fx decoding, %5.2fx ffmpeg fieldmatch,decimate; by CPU time %5.2fx, %5.2fx\n' "${names[$i]}" \
        "$(echo "${best[0]} / ${best[$i]}" | bc -l)" "$(echo "${best[1]} / ${best[$i]}" | bc -l)" \
        "$(echo "${cpu[0]} / ${cpu[$i]}" | bc -l)" "$(echo "${cpu[1]} / ${cpu[$i]}" | bc -l)"
done
if [ -n "$reference" ]; then
    n=${#collects[@]}
    for k in $(seq 0 $((n - 1))); do
        a=$((2 + k)) r=$((2 + n + k))
        printf '%-44s %5.2fx the reference by wall time, %5.2fx by CPU time\n' "collect ${collects[$k]}" \
            "$(echo "${best[$r]} / ${best[$a]}" | bc -l)" "$(echo "${cpu[$r]} / ${cpu[$a]}" | bc -l)"
    done
fi

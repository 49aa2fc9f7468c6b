#!/usr/bin/env bash
# The collector's windows on 720x480 telecined MPEG-2:
#   1. preview latency of the Telecide and TFM dialogs (value change or slider
#      step to the new picture; the goal is under 50 ms);
#   2. a run started from the main window against `velto-cli collect` on the
#      same jobs (two at once), and whether both write the same projects.
# Usage: bench/harv_ui_bench.sh [build-dir] [frames] [videos]
# The build dir must be configured with -DVELTO_BENCH=ON (default: the preset
# bench's, build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_folder.sh
build=$(build_folder bench "${1:-}")
frames=${2:-600}
videos=${3:-4}
plugins=TFM,TDecimate
# The window's jobs take the kinds' defaults; velto-cli is given the same TFM
# settings text (it would otherwise let TFM follow the source's field order).
tfm_defaults=$(printf '01000601000000000900000050000000100000001000000000000000000000000000000000000001'; printf '01%04102d' 0)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target harv_ui_bench velto-cli >/dev/null
bench=$build/bin/harv_ui_bench
cli=$build/bin/velto-cli
export QT_QPA_PLATFORM=offscreen

ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -frames:v "$frames" \
    -vf telecine=first_field=t:pattern=23,setfield=tff -c:v mpeg2video -b:v 6M -flags +ilme+ildct \
    -top 1 "$work/source.mpg"
list=()
for i in $(seq 1 "$videos"); do
    cp "$work/source.mpg" "$work/v$i.mpg"
    list+=("$work/v$i.mpg")
done

echo "== preview latency, 720x480 MPEG-2"
"$bench" preview "$work/source.mpg"

seconds() { # command...; wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
# A first run indexes the files, so that the timed runs measure collection only.
"$cli" collect "${list[@]}" --jobs 2 --plugins SCXvid >/dev/null 2>&1
rm -f "$work"/*.vpj

echo "== $videos jobs x $frames frames, $plugins, two at once, $(nproc) cores (best of 3, alternating)"
mkdir "$work/cli"
cli_time=1000000
window_time=1000000
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
for round in 1 2 3; do
    rm -f "$work"/*.vpj "$work"/cli/*.vpj
    t=$(seconds "$cli" collect "${list[@]}" --jobs 2 --order tff --plugins "TFM=$tfm_defaults,TDecimate")
    cli_time=$(min "$t" "$cli_time")
    mv "$work"/*.vpj "$work/cli/"
    t=$("$bench" run --jobs 2 --plugins "$plugins" "${list[@]}")
    window_time=$(min "$t" "$window_time")
done
printf '%-34s %7.2f s\n' "velto-cli collect --jobs 2" "$cli_time" "window, Start, MaxJobs=2" "$window_time"
printf '%-34s %7.3f\n' "window / velto-cli" "$(echo "$window_time / $cli_time" | bc -l)"
same=0
for v in "${list[@]}"; do
    cmp -s "$v.vpj" "$work/cli/$(basename "$v").vpj" && same=$((same + 1))
done
echo "projects identical to velto-cli's: $same of $videos"

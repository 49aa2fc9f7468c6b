#!/usr/bin/env bash
# Collection speed of `velto-cli collect` on 720x480 telecined video, in one run:
# a queue of TDecimate jobs and one of Telecide + Decimate jobs (the default
# plugins, which read debug lines), each with one job at a time and with two at
# once (the two-core goal), and ffmpeg decoding the same files as the floor. Usage:
#   bench/harv_collect_bench.sh [build-dir] [frames] [videos]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
frames=${2:-600}
videos=${3:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target velto-cli >/dev/null
cli=$build/bin/velto-cli
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -frames:v "$frames" \
    -vf telecine=first_field=t:pattern=23 -c:v ffv1 -pix_fmt yuv420p "$work/source.mkv"
list=()
for i in $(seq 1 "$videos"); do
    cp "$work/source.mkv" "$work/v$i.mkv"
    list+=("$work/v$i.mkv")
done

seconds() { # command...; wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
collect() { # jobs plugins
    rm -f "$work"/*.vpj
    seconds "$cli" collect "${list[@]}" --jobs "$1" --plugins "$2"
}
# A first run indexes the files, so that the timed runs measure collection only.
"$cli" collect "${list[@]}" --jobs 2 --plugins SCXvid >/dev/null 2>&1

total=$((frames * videos))
echo "queue: $videos videos x $frames frames 720x480 telecined, $(nproc) cores"
decode=$(seconds bash -c "for v in ${list[*]}; do ffmpeg -nostdin -v error -threads 1 -i \$v -f null -; done")
printf '%-40s %7.2f s %8.1f fps\n' "ffmpeg decode, one thread, in turn" "$decode" "$(echo "$total / $decode" | bc -l)"
one=$(collect 1 TDecimate)
printf '%-40s %7.2f s %8.1f fps\n' "collect TDecimate, --jobs 1" "$one" "$(echo "$total / $one" | bc -l)"
two=$(collect 2 TDecimate)
printf '%-40s %7.2f s %8.1f fps\n' "collect TDecimate, --jobs 2" "$two" "$(echo "$total / $two" | bc -l)"
printf '%-40s %7.2f\n' "speed-up of two jobs at once" "$(echo "$one / $two" | bc -l)"
tele1=$(collect 1 Telecide,Decimate)
printf '%-40s %7.2f s %8.1f fps\n' "collect Telecide,Decimate, --jobs 1" "$tele1" "$(echo "$total / $tele1" | bc -l)"
tele2=$(collect 2 Telecide,Decimate)
printf '%-40s %7.2f s %8.1f fps\n' "collect Telecide,Decimate, --jobs 2" "$tele2" "$(echo "$total / $tele2" | bc -l)"
printf '%-40s %7.2f\n' "speed-up of two jobs at once" "$(echo "$tele1 / $tele2" | bc -l)"

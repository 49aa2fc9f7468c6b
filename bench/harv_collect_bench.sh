#!/usr/bin/env bash
# Collection speed of `velto-cli collect` on 720x480 telecined MPEG-2, in one
# run: a queue collected with the default plugins (Telecide + Decimate, which
# read debug lines) and one with TFM + TDecimate, each with one job at a time
# and with two at once (the two-core goal), and ffmpeg decoding the same files
# as the floor, each with its processor time (user + system). The projects of
# one and two jobs at once must be the same bytes.
#   bench/harv_collect_bench.sh [build-dir] [frames] [videos] [data-dir]
# frames per video (8991: five minutes); the videos are made in data-dir and
# kept there for the next run (default: a temporary directory).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_folder.sh
build=$(build_folder release "${1:-}")
frames=${2:-8991}
videos=${3:-4}
data=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$data" ] || data=$work/videos
mkdir -p "$data"

cmake --build "$build" --target velto-cli >/dev/null
cli=$build/bin/velto-cli
source=$data/source-$frames.m2v
if [ ! -f "$source" ]; then
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -frames:v "$frames" \
        -vf telecine=first_field=t:pattern=23,setfield=tff -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 2M \
        -flags +ilme+ildct -top 1 -pix_fmt yuv420p -f mpeg2video "$source.part"
    mv "$source.part" "$source"
fi
list=()
for i in $(seq 1 "$videos"); do
    mkdir -p "$work/v$i"
    cp "$source" "$work/v$i/video.m2v" # copies: the collector refuses one file given twice
    list+=("$work/v$i/video.m2v")
done

seconds() { # command...; wall time in seconds (its processor time, user + system, goes to $work/cpu)
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
    awk '{ print $2 + $3 > "'"$work/cpu"'"; print $1 }' "$work/time"
}
projects() { # the projects the last collection wrote, one checksum each
    find "$work"/v* -name '*.vpj' -type f | sort | xargs -r sha256sum | awk '{print $1}'
}
collect() { # jobs plugins; leaves the projects' checksums in $work/jobs<jobs>
    find "$work"/v* -name '*.vpj' -delete
    seconds "$cli" collect "${list[@]}" --jobs "$1" --plugins "$2"
    projects >"$work/jobs$1"
}
# A first run indexes the files, so that the timed runs measure collection only.
"$cli" collect "${list[@]}" --jobs 2 --plugins SCXvid >/dev/null 2>&1

total=$((frames * videos))
echo "queue: $videos videos x $frames frames 720x480 telecined MPEG-2, $(nproc) cores"
decode=$(seconds bash -c "for v in ${list[*]}; do ffmpeg -nostdin -v error -threads 1 -i \$v -f null -; done")
printf '%-40s %7.2f s %8.1f fps   CPU %7.2f s\n' "ffmpeg decode, one thread, in turn" "$decode" "$(echo "$total / $decode" | bc -l)" "$(cat "$work/cpu")"
for plugins in Telecide,Decimate TFM,TDecimate; do
    one=$(collect 1 "$plugins")
    printf '%-40s %7.2f s %8.1f fps   CPU %7.2f s\n' "collect $plugins, --jobs 1" "$one" "$(echo "$total / $one" | bc -l)" "$(cat "$work/cpu")"
    two=$(collect 2 "$plugins")
    printf '%-40s %7.2f s %8.1f fps   CPU %7.2f s\n' "collect $plugins, --jobs 2" "$two" "$(echo "$total / $two" | bc -l)" "$(cat "$work/cpu")"
    printf '%-40s %7.2f\n' "speed-up of two jobs at once" "$(echo "$one / $two" | bc -l)"
    if [ -s "$work/jobs1" ] && cmp -s "$work/jobs1" "$work/jobs2"; then same=yes; else same=NO; fi
    printf '%-40s %7s\n' "same projects with one and two jobs" "$same"
done

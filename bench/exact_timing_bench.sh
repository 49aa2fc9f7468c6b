#!/usr/bin/env bash
# What the timing-exact mode adds to `velto-cli guide` on a long project:
# a type-1 project of FRAMES frames (default 200000) with the metrics of 3:2
# film cut every few hundred frames at changing cadence phases (orphan
# fields), a stretch of 29.97 video and one of 59.94 interlaced video every
# 20000 frames, and a section every 300 frames. `guide` and
# `guide --timing exact` take turns on fresh copies; reported are the best
# wall times of the rounds, their difference, and the time the mode itself
# reports (planning and applying it, frame maps included).
#   bench/exact_timing_bench.sh [build-dir] [frames] [rounds]
# Build dir: a Release build (default: the preset release's, build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_folder.sh
build=$(build_folder release "${1:-}")
cmake --build "$build" --target velto-cli > /dev/null
frames=${2:-200000}
rounds=${3:-5}
cli=$build/bin/velto-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The picture of every field, then each frame's metrics: a weave of one
# picture is clean (vmetric 20, match metric 150000), a weave of two combed
# (144, 450000). Matches follow one 3:2 phase, as guidance leaves a section
# whose cadence breaks.
awk -v frames="$frames" 'BEGIN {
    srand(7)
    f = 0; p = 0
    while (f < 2 * frames + 2) {
        block = int(f / 40000)
        if (f % 40000 < 600 && block % 2 == 1) {            # 29.97 video
            for (i = 0; i < 60; i++) { pic[f++] = p; pic[f++] = p; p++ }
        } else if (f % 40000 < 600 && block % 2 == 0 && f > 0) { # 59.94 interlaced
            for (i = 0; i < 120; i++) pic[f++] = p++
        } else {                                              # a piece of film at a random phase
            n = 100 + int(rand() * 400); skip = int(rand() * 5) * 2
            k = 0
            for (i = 0; i < n; i++) { c = (i % 2 == 0) ? 2 : 3; for (j = 0; j < c; j++) { if (k++ >= skip) pic[f++] = p }; p++ }
            if (f % 2) f--
        }
    }
    split("c c n n c", pattern, " ")
    print "[VELTO V2]\r"; print "TYPE=1\r"; print "FRAMECOUNT=" frames "\r"; print "WITHDECIMATION=-1\r"
    print "[PRESETS]\r"; print "0,0,\"Default\",\"\"\r"
    print "[METRICS]\r"
    for (i = 0; i < frames; i++) {
        line = ""
        for (m = 0; m < 3; m++) {                             # n, c, p
            a = 2 * i + (m == 0 ? 1 : m == 2 ? -1 : 0)
            clean[m] = a >= 0 && a + 1 < 2 * frames && pic[a] == pic[a + 1]
        }
        for (m = 0; m < 3; m++) line = line (m ? " " : "") (clean[m] ? 150000 : 450000)
        for (m = 0; m < 3; m++) line = line " " (clean[m] ? 20 : 144)
        print line "\r"
    }
    print "[MATCHES]\r"; for (i = 0; i < frames; i++) print pattern[i % 5 + 1] "\r"
    print "[ORIGINALMATCHES]\r"; for (i = 0; i < frames; i++) print pattern[i % 5 + 1] "\r"
    print "[POSTPROCESS]\r"; print "[DECIMATE]\r"; print "[NODECIMATE]\r"; print "[FREEZE]\r"
    print "[SECTIONS]\r"; for (i = 0; i < frames; i += 300) print i ",0\r"
    print "[ERROR LOG]\r"
}' > "$work/long.vpj"

best() { sort -n | head -n 1; }
: > "$work/plain.times"
: > "$work/exact.times"
: > "$work/mode.times"
for round in $(seq "$rounds"); do
    for mode in plain exact; do
        cp "$work/long.vpj" "$work/run.vpj"
        args=()
        [ $mode = exact ] && args=(--timing exact)
        start=$(date +%s%N)
        "$cli" guide "$work/run.vpj" "${args[@]}" > /dev/null 2> "$work/guide.err"
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >> "$work/$mode.times"
        [ $mode = exact ] && sed -n 's/.*(\([0-9.]*\) ms).*/\1/p' "$work/guide.err" >> "$work/mode.times"
    done
done
plain=$(best < "$work/plain.times")
exact=$(best < "$work/exact.times")
mode=$(sort -g "$work/mode.times" | head -n 1)
grep "exact timing" "$work/guide.err"
awk -v p="$plain" -v e="$exact" -v m="$mode" -v f="$frames" 'BEGIN {
    printf "guide:                %8.1f ms\n", p / 1000
    printf "guide --timing exact: %8.1f ms\n", e / 1000
    printf "added (wall):         %8.1f ms on %d frames\n", (e - p) / 1000, f
    printf "the mode itself:      %8.1f ms\n", m
}'

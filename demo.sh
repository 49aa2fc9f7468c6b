#!/usr/bin/env bash
# The main job on a sample it makes: telecined video in, progressive film out.
#   1. make a telecined sample (3:2 pulldown of a moving 23.976 fps source) with ffmpeg
#   2. collect metrics into a project          (velto-cli collect)
#   3. run pattern guidance over all sections  (velto-cli guide)
#   4. export the overrides and the script     (velto-cli export)
#   5. render the script to an MKV             (velto-cli render | ffmpeg)
#   6. open the project in the editor           (velto; only with a display)
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
cli="$PWD/$build/bin/velto-cli"
editor="$PWD/$build/bin/velto"

out=demo-out
rm -rf "$out"
mkdir -p "$out"
cd "$out"

echo "== 1. making a telecined sample"
ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=24000/1001 -frames:v 192 -c:v ffv1 film.mkv
ffmpeg -v error -i film.mkv -vf telecine=first_field=t:pattern=23,setfield=tff -c:v ffv1 telecined.mkv

echo "== 2. collecting metrics"
"$cli" collect telecined.mkv -o telecined.vpj --plugins Telecide,Decimate

echo "== 3. pattern guidance"
"$cli" guide telecined.vpj --sections all --with-decimation on

echo "== 4. exporting overrides and script"
"$cli" export telecined.vpj
script=$(ls telecined*.avs | head -n 1)

echo "== 5. rendering $script"
"$cli" render "$script" | ffmpeg -v error -i - -c:v libx264 -preset veryfast -crf 18 -y result.mkv

count() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
rate() { ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1"; }
echo
echo "frames in:  $(count telecined.mkv) at $(rate telecined.mkv) fps (telecined.mkv)"
echo "frames out: $(count result.mkv) at $(rate result.mkv) fps ($out/result.mkv)"

# The script without its final resize must give back the film frames. FieldHint
# stamps its hint into the lowest bits of the first luma row, so the first two
# rows are left out of the comparison.
grep -v -i 'resize(' "$script" > check.avs
frames_md5() { ffmpeg -v error -i "$1" -vf crop=iw:ih-2:0:2 -f framemd5 - | grep -v '^#' | awk '{print $NF}'; }
"$cli" render check.avs -o check.y4m
if [ "$(frames_md5 check.y4m | md5sum)" = "$(frames_md5 film.mkv | md5sum)" ]; then
  echo "check: every film frame restored exactly"
else
  echo "check: the restored frames differ from the film frames" >&2
  exit 1
fi
rm -f check.y4m

project="$PWD/telecined.vpj"
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== 6. opening $project in the editor"
  exec "$editor" "$project"
else
  echo "no display: to edit the project, run"
  echo "  $(printf '%q %q' "$editor" "$project")"
fi

#!/usr/bin/env bash
# The main job on samples it makes: telecined video in, progressive film out.
#   1. make a hard-telecined sample (3:2 pulldown of a moving 23.976 fps source) with
#      ffmpeg, and a soft-telecined DVD-like one (repeat-field flags) with mpeg2enc and mplex
#   2. collect metrics into a project          (velto-cli collect)
#   3. run pattern guidance over all sections  (velto-cli guide)
#   4. export the overrides and the script     (velto-cli export)
#   5. render the script to an MKV             (velto-cli render | ffmpeg)
#   6. the same chain on the DVD-like sample
#   7. open the project in the editor           (velto; only with a display)
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps
build=build/release
cmake --preset release > /dev/null
cmake --build --preset release -j "$(nproc)"
cli="$PWD/$build/bin/velto-cli"
editor="$PWD/$build/bin/velto"

out=demo-out
rm -rf "$out"
mkdir -p "$out"
cd "$out"

count() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
rate() { ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1"; }
# Frames compared without their first two rows: FieldHint stamps its hint into
# the lowest bits of the first luma row.
frames_md5() { ffmpeg -v error -i "$1" -vf crop=iw:ih-2:0:2 -f framemd5 - | grep -v '^#' | awk '{print $NF}'; }

# collect, guide, export and render VIDEO as NAME; the film frames it must give back are in FILM.
restore() {
  local video=$1 name=$2 film=$3
  "$cli" collect "$video" -o "$name.vpj" --plugins Telecide,Decimate
  "$cli" guide "$name.vpj" --sections all --with-decimation on
  "$cli" export "$name.vpj"
  local script
  script=$(ls "$name"*.avs | head -n 1)
  "$cli" render "$script" | ffmpeg -v error -i - -c:v libx264 -preset veryfast -crf 18 -y "$name-result.mkv"
  printf 'FFVideoSource("%s")\n' "$PWD/$video" > source.avs
  echo "frames in:  $("$cli" render source.avs | ffprobe -v error -count_frames -show_entries stream=nb_read_frames,r_frame_rate \
    -of csv=p=0 - | awk -F, '{print $2 " at " $1}') fps as a player shows them ($video)"
  echo "frames out: $(count "$name-result.mkv") at $(rate "$name-result.mkv") fps ($out/$name-result.mkv)"
  # The script without its final resize must give back the film frames.
  grep -v -i 'resize(' "$script" > check.avs
  "$cli" render check.avs -o check.y4m
  if [ "$(frames_md5 check.y4m | md5sum)" = "$(frames_md5 "$film" | md5sum)" ]; then
    echo "check: every film frame restored exactly"
  else
    echo "check: the restored frames differ from the film frames" >&2
    exit 1
  fi
  rm -f check.y4m check.avs source.avs
}

echo "== 1. making the samples"
ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=24000/1001 -frames:v 192 -c:v ffv1 film.mkv
ffmpeg -v error -i film.mkv -vf telecine=first_field=t:pattern=23,setfield=tff -c:v ffv1 telecined.mkv
# A DVD's soft telecine: 23.976 progressive pictures with 3:2 repeat-field flags.
ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=24000/1001 -frames:v 240 -pix_fmt yuv420p -f yuv4mpegpipe - |
  mpeg2enc -v 0 -f 8 -p -b 6000 -o dvd.m2v
mplex -v 0 -f 8 -o dvd.vob dvd.m2v
# Its film frames are its coded pictures, as a decoder gives them without the flags.
ffmpeg -v error -i dvd.vob -vsync passthrough -c:v ffv1 dvd-film.mkv

echo "== 2-5. hard telecine: collect, guide, export, render"
restore telecined.mkv telecined film.mkv
echo
echo "== 6. soft telecine (DVD): collect, guide, export, render"
restore dvd.vob dvd dvd-film.mkv

project="$PWD/telecined.vpj"
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== 7. opening $project in the editor"
  exec "$editor" "$project"
else
  echo "no display: to edit the project, run"
  echo "  $(printf '%q %q' "$editor" "$project")"
fi

/*
 * FieldDeinterlace clip: the constructor checks the format and reads the optional override file
 * into a per-frame table. frame() decides whether to process by override, then hint, then the full
 * switch, then comb detection. For a processed frame it writes every row of a new frame from the
 * source's motion map, blending, interpolating or painting the mapped samples. With show, a marker
 * reports the decision on either a copy of the source or the processed frame.
 */
#include "filters/deinterlace/field_deinterlace.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/file_reading.h"
#include "core/video_info.h"
#include "filters/deinterlace/comb_detect.h"
#include "filters/deinterlace/field_common.h"
#include "filters/hints.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace asif::deint {

namespace {

const char* kName = "FieldDeinterlace";

// A square in the top right corner: white when the frame was deinterlaced, black when not.
void drawMarker(Frame& frame, bool processed)
{
    const bool yuy2 = frame.planeCount() == 1;
    // The marker is at most 16 pixels and never larger than the frame; planar chroma planes take
    // half of it in both directions.
    const int size = std::min({16, frame.width(), frame.height()});
    for (int i = 0; i < frame.planeCount(); ++i) {
        MutablePlaneRows p = writableRows(frame, i);
        int rows = i == 0 ? size : size / 2;
        int bytes = yuy2 ? 2 * size : i == 0 ? size : size / 2;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = p.row(y) + (p.width - bytes);
            for (int x = 0; x < bytes; ++x) {
                bool chromaByte = i > 0 || (yuy2 && (x & 1));
                // In YUY2 the odd bytes are chroma, so they stay at neutral 128 while luma bytes
                // get 235 or 16.
                row[x] = chromaByte ? 128 : processed ? 235 : 16;
            }
        }
    }
}

} // namespace

FieldDeinterlaceClip::FieldDeinterlaceClip(ClipPtr child, FieldDeinterlaceOptions options)
    : FilterClip(std::move(child)), opt_(std::move(options))
{
    requireYV12OrYUY2(vi_, kName);
    if (!opt_.ovr.empty()) readOverrides(opt_.ovr);
}

void FieldDeinterlaceClip::readOverrides(const std::string& path)
{
    std::istringstream in(readWholeFile(path, "FieldDeinterlace: can't open ovr file \"" + path + "\""));
    // Frames named by no entry stay None. Entries are counted only on non-blank, non-comment
    // lines, so error numbers point to them.
    overrides_.assign(size_t(std::max(vi_.num_frames, 0)), Force::None);
    std::string text;
    int entry = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#') continue;
        ++entry;
        // Commas act as separators, so "10,20 +" and "10 20 +" read alike.
        std::replace(text.begin(), text.end(), ',', ' ');
        std::istringstream fields(text);
        long first = 0, last = 0;
        std::string code;
        if (!(fields >> first)) throw AsifError("FieldDeinterlace: can't parse override entry " + std::to_string(entry));
        std::string second;
        fields >> second;
        // A single-frame entry is "first code" and a range is "first last code"; for example, "5 8
        // -" forces frames 5 to 8 to stay unprocessed.
        if (second == "+" || second == "-") {
            last = first;
            code = second;
        } else {
            std::istringstream number(second);
            if (!(number >> last) || !(fields >> code))
                throw AsifError("FieldDeinterlace: can't parse override entry " + std::to_string(entry));
        }
        if ((code != "+" && code != "-") || last < first)
            throw AsifError("FieldDeinterlace: can't parse override entry " + std::to_string(entry));
        Force force = code == "+" ? Force::Process : Force::Keep;
        // Ranges are clipped to the clip's frames, and later entries overwrite earlier ones.
        for (long f = std::max(first, 0L); f <= last && f < long(overrides_.size()); ++f) overrides_[size_t(f)] = force;
    }
}

FramePtr FieldDeinterlaceClip::frame(int n)
{
    FramePtr src = child_->getFrame(n);
    const char* reason = "";
    bool process;
    Force force = size_t(n) < overrides_.size() ? overrides_[size_t(n)] : Force::None;
    HintVerdict hint = hintVerdict(*src);
    if (force != Force::None) {
        process = force == Force::Process;
        reason = "override";
    } else if (hint != HintVerdict::None) {
        process = hint == HintVerdict::Combed;
        reason = "hint";
    } else if (opt_.full) {
        process = true;
        reason = "full";
    } else {
        process = isFrameCombed(*src, opt_.threshold, opt_.chroma);
        reason = "detected";
    }
    if (opt_.debug)
        opt_.debugOutput(std::string(kName) + ": frame " + std::to_string(n) + ": " +
                                 (process ? "deinterlaced" : "clean") + " (" + reason + ")");
    // Without show, an unprocessed frame is passed on as it is; with show, it is copied so the
    // marker can be drawn on it.
    if (!process && !opt_.show) return src;

    FramePtr out = process ? newFrame(vi_) : copyFrame(*src);
    if (process) {
        const bool yuy2 = isYUY2(vi_);
        for (int i = 0; i < src->planeCount(); ++i) {
            PlaneRows s = planeRows(*src, i);
            MutablePlaneRows d = writableRows(*out, i);
            const int w = s.width;
            const uint8_t paint = i == 0 ? 235 : 128;
            // Each band reads only the source and writes its own rows of out, so the bands do not
            // depend on each other.
            forEachRowBand(s.height, int64_t(s.height) * w, {.minRows = kMinRowsPerBand}, [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    const uint8_t* c = s.data + ptrdiff_t(y) * s.pitch;
                    uint8_t* o = d.row(y);
                    // Outer rows use their single neighbour on both sides.
                    const uint8_t* a = s.data + ptrdiff_t(y > 0 ? y - 1 : 1) * s.pitch;
                    const uint8_t* b = s.data + ptrdiff_t(y + 1 < s.height ? y + 1 : y - 1) * s.pitch;
                    // Plain interpolation never changes the even rows, so they are copied whole.
                    if (!opt_.blend && !(y & 1) && !opt_.map) {
                        std::copy(c, c + w, o);
                        continue;
                    }
                    for (int x = 0; x < w; ++x) {
                        // Without blend, only odd rows are mapped. For example, above 10, self 200
                        // and below 20 give a product of 34200, which passes dthreshold 7.
                        // Blending then gives (10 + 400 + 20 + 2) >> 2 = 108, and interpolation
                        // gives (10 + 20 + 1) >> 1 = 15.
                        bool mapped = (a[x] - c[x]) * (b[x] - c[x]) > opt_.dthreshold && (opt_.blend || (y & 1));
                        if (!mapped)
                            o[x] = c[x];
                        else if (opt_.map)
                            o[x] = yuy2 && (x & 1) ? 128 : paint;
                        else if (opt_.blend)
                            o[x] = uint8_t((a[x] + 2 * c[x] + b[x] + 2) >> 2);
                        else
                            o[x] = uint8_t((a[x] + b[x] + 1) >> 1);
                    }
                }
            });
        }
        // The processed frame is built in a new frame, so the source's hint is stamped onto it
        // here.
        carryHint(*src, *out);
    }
    if (opt_.show) drawMarker(*out, process);
    return out;
}

} // namespace asif::deint

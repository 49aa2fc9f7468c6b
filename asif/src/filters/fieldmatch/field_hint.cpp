/*
 * Builds each output frame from the two fields that a line of the override file names. The
 * constructor does all the parsing: it splits each line on commas, trims the parts, and stores one
 * Entry per line. A malformed line throws with its line number. The output has one frame per
 * entry, whatever the child's length. frame(n) clamps the entry's frame numbers into the child,
 * weaves the top field of one frame with the bottom field of the other, and can draw the entry as
 * text. It then sets, sets to zero or clears the Decomb hint according to the entry's third field.
 */
#include "filters/fieldmatch/field_hint.h"

#include "core/error.h"
#include "filters/fieldmatch/text_entries.h"
#include "filters/fieldmatch/text_overlay.h"
#include "filters/fieldmatch/weave.h"
#include "filters/hints.h"

#include <algorithm>

namespace asif {

namespace {
// Strips spaces and tabs at both ends; a blank string gives an empty view.
std::string_view trimmed(std::string_view s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}
} // namespace

FieldHint::FieldHint(ClipPtr child, const std::string& ovrPath, bool show) : FilterClip(std::move(child)), show_(show)
{
    if (!isYV12(vi_) && !isYUY2(vi_)) throw AsifError("FieldHint: requires YV12 or YUY2 source");
    if (ovrPath.empty()) throw AsifError("FieldHint: requires option 'ovr'");
    for (const TextEntry& line : readTextEntries(ovrPath, "FieldHint: can't open ovr file")) {
        std::vector<std::string_view> fields;
        std::string_view rest = line.text;
        // Splits on every comma, so "3, 4 ,+" gives the fields "3", "4" and "+".
        for (;;) {
            size_t comma = rest.find(',');
            fields.push_back(trimmed(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        Entry e;
        bool ok = (fields.size() == 2 || fields.size() == 3) && parseInt(fields[0], e.top) && parseInt(fields[1], e.bottom);
        if (ok && fields.size() == 3) {
            // The third field must be exactly "+" or "-".
            ok = fields[2] == "+" || fields[2] == "-";
            if (ok) e.hint = fields[2][0];
        }
        if (!ok) throw AsifError("FieldHint: can't parse override entry " + std::to_string(line.lineNumber));
        entries_.push_back(e);
    }
    // frame() clamps to the child's last frame, which does not exist when the child is empty.
    if (child_->vi().num_frames <= 0 && !entries_.empty()) throw AsifError("FieldHint: the clip has no frames");
    // The entries alone set the output length.
    vi_.num_frames = int(entries_.size());
}

FramePtr FieldHint::frame(int n)
{
    const Entry& e = entries_[size_t(n)];
    const int last = child_->vi().num_frames - 1;
    int top = std::clamp(e.top, 0, last), bottom = std::clamp(e.bottom, 0, last);
    FramePtr t = child_->getFrame(top);
    // When both fields come from one frame, it is fetched only once.
    FramePtr b = top == bottom ? t : child_->getFrame(bottom);
    FramePtr out = weaveFrame(Weave{t.get(), b.get()});
    if (show_) {
        std::string hint = e.hint ? std::string(1, e.hint) : std::string("none");
        drawTextLines(*out, {"FieldHint " + std::to_string(n), "top " + std::to_string(e.top) + " bottom " +
                                                                   std::to_string(e.bottom) + " hint " + hint});
    }
    if (e.hint == '-') stampHint(*out, kDecombMagic, kHintProgressive);
    else if (e.hint == '+') stampHint(*out, kDecombMagic, 0);
    else clearHint(*out);
    return out;
}

} // namespace asif

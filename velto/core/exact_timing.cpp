#include "velto/core/exact_timing.h"

#include "common/ini.h"
#include "velto/core/output_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velto {

namespace {

constexpr uint8_t AllMatches[3] = {MatchP, MatchC, MatchN};

bool allowed(const Project& project, int32_t frame, uint8_t match)
{
    if (match == MatchP) return frame > 0;
    if (match == MatchN) return frame < project.LastFrame();
    return match == MatchC;
}

bool clean(const Project& project, const ExactTimingOptions& options, int32_t frame, uint8_t match)
{
    return allowed(project, frame, match) && project.Frames[size_t(frame)].VMetric[match] <= options.CombedVMetric;
}

// The field where the picture of frame `frame`, woven by `match`, first
// appears, when its first field lies after `lastShown`: one field earlier
// when that field weaves cleanly with the first and belongs to no kept picture.
int64_t pictureStart(const Project& project, const ExactTimingOptions& options, int32_t frame, uint8_t match,
                     int64_t lastShown)
{
    const int64_t first = FirstFieldOf(frame, match);
    if (first - 1 <= lastShown) return first;
    // The weave of fields first - 1 and first.
    const bool earlierClean = match == MatchN   ? clean(project, options, frame, MatchC)
                              : match == MatchC ? clean(project, options, frame, MatchP)
                                                : frame > 0 && clean(project, options, frame - 1, MatchC);
    return earlierClean ? first - 1 : first;
}

int32_t cycleOf(const Project& project) { return project.Distance > 1 ? project.Distance : 5; }

// Fields per output frame at the film rate of the cycle (2.5 for cycles of five).
double filmFieldsPerFrame(const Project& project)
{
    const int32_t d = cycleOf(project);
    return 2.0 * d / (d - 1);
}

double filmRate(const Project& project)
{
    const int32_t d = cycleOf(project);
    return (d - 1) * project.FFPS / d;
}

// A rate as the timecode files write it, and read back.
std::string rateText(double fps) { return vshared::formatFloat(fps); }

} // namespace

ExactTimingPlan PlanExactTiming(const Project& project, const ExactTimingOptions& options)
{
    const int32_t count = project.FrameCount();
    ExactTimingPlan plan;
    plan.Match.resize(size_t(count));
    plan.Kind.assign(size_t(count), ExactKind::Dropped);

    // Frames without any clean weave, in runs long enough to be interlaced video.
    std::vector<bool> interlaced(size_t(count), false);
    for (int32_t i = 0; i < count;) {
        int32_t j = i;
        while (j < count && std::none_of(std::begin(AllMatches), std::end(AllMatches),
                                         [&](uint8_t m) { return clean(project, options, j, m); }))
            ++j;
        if (j - i >= options.InterlacedRun)
            for (int32_t k = i; k < j; ++k) interlaced[size_t(k)] = true;
        i = std::max(j, i + 1);
    }

    int64_t lastShown = std::numeric_limits<int64_t>::min() / 2; // last field of the last kept picture
    for (int32_t i = 0; i < count; ++i) {
        const TFrame& frame = project.Frames[size_t(i)];
        if (interlaced[size_t(i)]) {
            plan.Match[size_t(i)] = MatchC;
            plan.Kind[size_t(i)] = ExactKind::Interlaced;
            lastShown = 2 * int64_t(i) + 1;
            ++plan.Kept;
            continue;
        }
        uint8_t match = allowed(project, i, frame.Match) ? frame.Match : MatchC;
        if (!clean(project, options, i, match)) {
            // The guided match is combed here (a cadence break): the clean
            // weave that shows the earliest picture not yet shown, else the
            // clean one that matches best, else the least combed.
            int best = -1;
            auto better = [&](uint8_t a, uint8_t b) {
                const bool newA = FirstFieldOf(i, a) > lastShown, newB = FirstFieldOf(i, b) > lastShown;
                if (newA != newB) return newA;
                if (newA && FirstFieldOf(i, a) != FirstFieldOf(i, b)) return FirstFieldOf(i, a) < FirstFieldOf(i, b);
                return frame.MMetric[a] < frame.MMetric[b];
            };
            for (uint8_t m : AllMatches)
                if (clean(project, options, i, m) && (best < 0 || better(m, uint8_t(best)))) best = m;
            if (best < 0)
                for (uint8_t m : AllMatches)
                    if (allowed(project, i, m) && (best < 0 || frame.VMetric[m] < frame.VMetric[best])) best = m;
            match = uint8_t(best);
        }
        plan.Match[size_t(i)] = match;
        const int64_t first = FirstFieldOf(i, match);
        if (first > lastShown) {
            plan.Kind[size_t(i)] = ExactKind::Film;
            lastShown = first + 1;
            ++plan.Kept;
        }
    }

    // Kept frames two fields apart over several frames in a row are 29.97 video.
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < count; ++i)
        if (plan.Kind[size_t(i)] == ExactKind::Film) kept.push_back(i);
    for (size_t a = 0; a < kept.size();) {
        size_t b = a + 1;
        while (b < kept.size() && FirstFieldOf(kept[b], plan.Match[size_t(kept[b])]) -
                                          FirstFieldOf(kept[b - 1], plan.Match[size_t(kept[b - 1])]) ==
                                      2)
            ++b;
        if (int32_t(b - a) >= options.VideoRun)
            for (size_t k = a; k < b; ++k) plan.Kind[size_t(kept[k])] = ExactKind::Video;
        a = b;
    }
    return plan;
}

void ApplyExactTiming(Project& project, const ExactTimingPlan& plan)
{
    const ExactTimingOptions options;
    for (int32_t i = 0; i < project.FrameCount() && size_t(i) < plan.Kind.size(); ++i) {
        TFrame& frame = project.Frames[size_t(i)];
        frame.Match = plan.Match[size_t(i)];
        const ExactKind kind = plan.Kind[size_t(i)];
        frame.Decimate = kind == ExactKind::Dropped;
        frame.PostProcess = kind == ExactKind::Interlaced ||
                            (kind != ExactKind::Dropped && !clean(project, options, i, frame.Match));
    }
    project.ExactTiming = true;
    project.UpdateFrameMap();
}

ExactTimeline BuildExactTimeline(const Project& project)
{
    const ExactTimingOptions options;
    ExactTimeline timeline;
    const int32_t count = project.FrameCount();
    timeline.EndField = 2 * int64_t(count);
    int64_t lastShown = std::numeric_limits<int64_t>::min() / 2;
    for (int32_t i = 0; i < count; ++i) {
        const TFrame& frame = project.Frames[size_t(i)];
        if (frame.Decimate) continue;
        const uint8_t match = allowed(project, i, frame.Match) ? frame.Match : MatchC;
        int64_t start = frame.PostProcess ? FirstFieldOf(i, match) : pictureStart(project, options, i, match, lastShown);
        // Times only grow: a kept frame that repeats fields shows its picture after the last one.
        if (!timeline.Field.empty()) start = std::max(start, timeline.Field.back() + 1);
        timeline.Source.push_back(i);
        timeline.Field.push_back(start);
        lastShown = std::max(lastShown, FirstFieldOf(i, match) + 1);
    }

    // v1 ranges: each starts and ends on a picture's own time and keeps the
    // frames between within the tolerance; the film rate where a range can
    // end on its grid, else the furthest end that one rate reaches.
    const int32_t frames = int32_t(timeline.Field.size());
    const double film = filmFieldsPerFrame(project);
    const double tolerance = ExactV1Tolerance + 1e-9;
    // A v1 file starts at time 0.
    auto target = [&](int32_t k) {
        return k == 0 ? 0.0 : double(k < frames ? timeline.Field[size_t(k)] : timeline.EndField);
    };
    for (int32_t s = 0; s < frames;) {
        const double start = target(s);
        double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
        int32_t filmEnd = s, anyEnd = s;
        for (int32_t e = s + 1; e <= frames; ++e) {
            const double span = e - s, slope = (target(e) - start) / span;
            if (slope >= lo - 1e-12 && slope <= hi + 1e-12) {
                anyEnd = e;
                if (std::abs(slope - film) < 1e-9) filmEnd = e;
            }
            lo = std::max(lo, (target(e) - tolerance - start) / span);
            hi = std::min(hi, (target(e) + tolerance - start) / span);
            if (lo > hi) break;
        }
        const int32_t end = filmEnd > s ? filmEnd : anyEnd;
        const double rate = filmEnd > s ? film : (target(end) - start) / (end - s);
        timeline.Ranges.push_back({s, end - 1, start, rate});
        s = end;
    }
    return timeline;
}

std::string ExactTimecodesV1(const Project& project, const ExactTimeline& timeline)
{
    TextEntries lines{"# timecode format v1", "Assume " + rateText(filmRate(project))};
    const double film = filmFieldsPerFrame(project);
    for (const ExactTimeline::Range& range : timeline.Ranges)
        if (range.FieldsPerFrame != film)
            lines.push_back(std::to_string(range.First) + "," + std::to_string(range.Last) + "," +
                            rateText(2 * project.FFPS / range.FieldsPerFrame));
    return JoinEntries(lines);
}

std::string ExactTimecodesV2(const Project& project, const ExactTimeline& timeline)
{
    TextEntries lines{"# timecode format v2"};
    lines.reserve(timeline.Field.size() + 2);
    const double msPerField = 1000.0 / (2 * project.FFPS);
    for (int64_t field : timeline.Field) lines.push_back(FormatFixed(double(field) * msPerField, 3));
    // The end of the last frame: the end of the source.
    lines.push_back(FormatFixed(double(timeline.EndField) * msPerField, 3));
    return JoinEntries(lines);
}

bool ExactV1Suffices(const Project& project, const ExactTimeline& timeline)
{
    // Times as a reader of the v1 file computes them, from the rates as written.
    const double assumed = std::strtod(rateText(filmRate(project)).c_str(), nullptr);
    const double film = filmFieldsPerFrame(project);
    double seconds = 0;
    for (const ExactTimeline::Range& range : timeline.Ranges) {
        const double fps = range.FieldsPerFrame == film
                               ? assumed
                               : std::strtod(rateText(2 * project.FFPS / range.FieldsPerFrame).c_str(), nullptr);
        for (int32_t k = range.First; k <= range.Last; ++k) {
            const double field = seconds * 2 * project.FFPS;
            if (std::abs(field - double(timeline.Field[size_t(k)])) > 2 * ExactV1Tolerance) return false;
            seconds += 1 / fps;
        }
    }
    return std::abs(seconds * 2 * project.FFPS - double(timeline.EndField)) <= 2 * ExactV1Tolerance;
}

int32_t ExactCycleKept(const Project& project, int32_t frame)
{
    const int32_t d = project.Distance > 0 ? project.Distance : 1;
    const int32_t first = frame / d * d, last = std::min(first + d - 1, project.LastFrame());
    int32_t kept = 0;
    for (int32_t f = std::max(first, 0); f <= last; ++f) kept += !project.Frames[size_t(f)].Decimate;
    return kept;
}

double ExactCycleRate(const Project& project, int32_t frame)
{
    const int32_t d = project.Distance > 0 ? project.Distance : 1;
    return ExactCycleKept(project, frame) * project.FFPS / d;
}

std::vector<std::string> ExactDeleteFrameLines(const Project& project)
{
    // A line deletes up to this many frames: one call per line keeps every line short.
    constexpr size_t PerLine = 1000;
    std::vector<int32_t> dropped;
    for (int32_t i = 0; i < project.FrameCount(); ++i)
        if (project.Frames[size_t(i)].Decimate) dropped.push_back(i);
    std::vector<std::string> lines;
    for (size_t end = dropped.size(); end > 0;) {
        const size_t first = end > PerLine ? end - PerLine : 0;
        std::string line = "DeleteFrame(";
        for (size_t k = first; k < end; ++k) line += (k == first ? "" : ",") + std::to_string(dropped[k]);
        lines.push_back(line + ")");
        end = first;
    }
    return lines;
}

} // namespace velto

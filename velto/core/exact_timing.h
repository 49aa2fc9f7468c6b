#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <string>
#include <vector>

// Timing-exact output: every picture of the source is kept once and shown at
// the time it first appeared. Instead of one dropped frame per cycle, each
// frame is kept when its matched fields hold a picture that no kept frame
// holds yet, so a cycle drops none, one or two frames; frames without a clean
// match over a stretch are interlaced video, kept and deinterlaced.
//
// Times are counted in fields of the source (half frames): frame i holds the
// fields 2i and 2i + 1, whatever the field order.
namespace velto {

// What a frame of the source becomes.
enum class ExactKind : uint8_t {
    Dropped,    // a repeat of a picture already kept, or fields of no whole picture
    Film,       // a kept picture of film
    Video,      // a kept picture of 29.97 progressive video (kept every frame over several frames)
    Interlaced, // a kept frame of 59.94 interlaced video, deinterlaced
};

struct ExactTimingPlan {
    std::vector<uint8_t> Match;     // per source frame, the match the output uses
    std::vector<ExactKind> Kind;    // per source frame
    int32_t Kept = 0;
};

// Tuning of the decision. Metrics are those of the project (MMetric, VMetric).
struct ExactTimingOptions {
    int32_t CombedVMetric = 50;  // a weave whose VMetric exceeds this is combed
    double MatchSlack = 2.0;     // another match replaces a combed one only if its MMetric is within this factor
    int32_t MatchFloor = 100;    // ... plus this
    int32_t InterlacedRun = 3;   // frames without a clean match in a row that make interlaced video
    int32_t VideoRun = 5;        // kept frames two fields apart in a row that make 29.97 video
};

// The first field of the pair a match weaves for frame i (its fields are
// this one and the next).
inline int64_t FirstFieldOf(int32_t frame, uint8_t match)
{
    return 2 * int64_t(frame) + (match == MatchN ? 1 : match == MatchP ? -1 : 0);
}

// Decides the plan from the project's matches (those guidance made) and metrics.
ExactTimingPlan PlanExactTiming(const Project& project, const ExactTimingOptions& options = {});

// Writes a plan into the project: Match, Decimate (every dropped frame),
// PostProcess (interlaced frames and kept frames left combed), switches the
// project to the mode and updates the frame maps.
void ApplyExactTiming(Project& project, const ExactTimingPlan& plan);

// The output of a project in the mode, from its matches and Decimate marks.
struct ExactTimeline {
    std::vector<int32_t> Source;   // per output frame, its source frame
    std::vector<int64_t> Field;    // per output frame, the field where its picture first appears
    int64_t EndField = 0;          // the end of the source (2 x frame count)
    // v1 ranges: output frames First..Last shown evenly from StartField on,
    // FieldsPerFrame apart.
    struct Range {
        int32_t First = 0, Last = 0;
        double StartField = 0, FieldsPerFrame = 0;
    };
    std::vector<Range> Ranges;
};
ExactTimeline BuildExactTimeline(const Project& project);

// A v1 time may differ from the picture's first appearance by this many fields.
constexpr double ExactV1Tolerance = 0.5;

// "# timecode format v1", "Assume" the film rate, then a line for each range
// not at the film rate.
std::string ExactTimecodesV1(const Project& project, const ExactTimeline& timeline);
// The v2 file beside the project's ".vfr.txt".
constexpr const char* ExactTimecodesV2Extension = ".v2.vfr.txt";
// "# timecode format v2", then one time in milliseconds per output frame and
// the end of the last frame (the end of the source).
std::string ExactTimecodesV2(const Project& project, const ExactTimeline& timeline);
// Whether the v1 file's times (as written) stay within one field of every
// picture's first appearance.
bool ExactV1Suffices(const Project& project, const ExactTimeline& timeline);

// The frames the cycle holding `frame` keeps (Decimate marks are the drops),
// and the output rate that gives: 5 of 5 at 29.97, 4 at 23.976, 3 at 17.98.
int32_t ExactCycleKept(const Project& project, int32_t frame);
double ExactCycleRate(const Project& project, int32_t frame);

// Script lines that delete the project's dropped frames; later frames first,
// so that the numbers of a line still name source frames.
std::vector<std::string> ExactDeleteFrameLines(const Project& project);

class Editor;
// "Exact Timing": plans and applies the mode over the whole project as one
// undo step; with decimation off only the info line "Decimation not activated".
void ExactTimingCommand(Editor& editor);

} // namespace velto

// The timing-exact mode on projects whose metrics come from a known field
// sequence: which frames it keeps, what it marks, the times it gives them
// and the files and script lines it writes.
#include "output_test_helpers.h"
#include "velto/core/exact_timing.h"
#include "velto/core/output_text.h"
#include "velto/core/override_files.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace velto;
using namespace output_test;

namespace {

// The picture each field of the source shows, in field order.
struct Fields {
    std::vector<int> picture;
    int next = 0; // the next picture number

    // Film telecined 3:2 (2 fields, then 3, ...; `threeFirst`: 3, then 2),
    // cut at frame boundaries: `skip` frames left out at the start and
    // `cut` at the end, which leaves orphan fields where a picture is split.
    void film(int pictures, bool threeFirst, int skip, int cut)
    {
        std::vector<int> piece;
        for (int p = 0; p < pictures; ++p)
            piece.insert(piece.end(), size_t((p % 2 == 0) == threeFirst ? 3 : 2), next + p);
        next += pictures;
        piece.resize(piece.size() & ~size_t(1)); // whole frames
        const size_t from = std::min(piece.size(), size_t(2 * skip));
        const size_t to = piece.size() >= size_t(2 * cut) + from ? piece.size() - size_t(2 * cut) : from;
        picture.insert(picture.end(), piece.begin() + long(from), piece.begin() + long(to));
    }
    // 29.97 progressive video: each frame one picture.
    void video(int frames)
    {
        for (int f = 0; f < frames; ++f) picture.insert(picture.end(), 2, next++);
    }
    // 59.94 interlaced video: each field a picture of its own.
    void interlaced(int frames)
    {
        for (int f = 0; f < 2 * frames; ++f) picture.push_back(next++);
    }
    int frames() const { return int(picture.size() / 2); }
};

constexpr int32_t Combed = 400, Clean = 3;

// A project whose metrics are those of the fields: a weave of one picture is
// clean and matches well, a weave of two is combed and matches badly. The
// matches are one 3:2 pattern over everything, as guidance leaves a section
// whose cadence breaks.
void projectOf(Project& project, const Fields& fields)
{
    newProject(project, fields.frames(), ProjectTypeFieldMatching);
    const int32_t count = project.FrameCount();
    for (int32_t i = 0; i < count; ++i) {
        TFrame& frame = project.Frames[size_t(i)];
        for (uint8_t m : {MatchN, MatchC, MatchP}) {
            const int64_t first = FirstFieldOf(i, m);
            const bool inside = first >= 0 && first + 1 < int64_t(fields.picture.size());
            const bool one = inside && fields.picture[size_t(first)] == fields.picture[size_t(first + 1)];
            frame.VMetric[m] = one ? Clean : Combed;
            frame.MMetric[m] = one ? 20 : 9000;
        }
        static const uint8_t pattern[5] = {MatchC, MatchC, MatchN, MatchN, MatchC};
        frame.Match = frame.OriginalMatch = pattern[i % 5];
    }
    project.UpdateFrameMap();
}

// What the output should be: every picture that has a clean weave (two
// neighbouring fields), once, in order; a frame of interlaced video as itself.
std::vector<int> expectedUnits(const Fields& fields, const std::vector<bool>& interlacedFrame)
{
    std::vector<int> units;
    for (size_t f = 0; f + 1 < fields.picture.size(); ++f) {
        if (interlacedFrame[f / 2]) {
            if (f % 2 == 0) units.push_back(-1 - int(f / 2));
            continue;
        }
        const int p = fields.picture[f];
        if (p == fields.picture[f + 1] && (units.empty() || units.back() != p)) units.push_back(p);
    }
    return units;
}

// The output the project's marks and matches make.
std::vector<int> outputUnits(const Project& project, const Fields& fields)
{
    std::vector<int> units;
    for (int32_t i = 0; i < project.FrameCount(); ++i) {
        const TFrame& frame = project.Frames[size_t(i)];
        if (frame.Decimate) continue;
        const int64_t first = FirstFieldOf(i, frame.Match);
        const int a = fields.picture[size_t(first)], b = fields.picture[size_t(first + 1)];
        units.push_back(a == b ? a : -1 - i);
    }
    return units;
}

// The field where each picture first appears.
std::vector<int64_t> firstFields(const Fields& fields)
{
    std::vector<int64_t> first(size_t(fields.next), -1);
    for (size_t f = 0; f < fields.picture.size(); ++f)
        if (first[size_t(fields.picture[f])] < 0) first[size_t(fields.picture[f])] = int64_t(f);
    return first;
}

struct MaterialCase {
    const char* name;
    void (*make)(Fields&);
};

const MaterialCase materials[] = {
    {"film at every cut phase with orphans",
     [](Fields& f) {
         for (int skip = 0; skip < 5; ++skip)
             for (int cut = 0; cut < 5; cut += 2) f.film(17 + skip + cut, (skip + cut) % 2 == 1, skip, cut);
     }},
    {"film with 29.97 inserts",
     [](Fields& f) {
         f.film(30, false, 0, 1);
         f.video(17);
         f.film(23, true, 2, 0);
         f.video(6);
         f.film(20, false, 3, 2);
     }},
    {"film with a 59.94 interlaced insert",
     [](Fields& f) {
         f.film(26, false, 1, 2);
         f.interlaced(14);
         f.film(25, true, 3, 1);
     }},
};

} // namespace

TEST(ExactTimingPlan, KeepsEveryPictureOnceAtItsPlace)
{
    for (const MaterialCase& material : materials) {
        SCOPED_TRACE(material.name);
        Fields fields;
        material.make(fields);
        Project project;
        projectOf(project, fields);
        const ExactTimingPlan plan = PlanExactTiming(project);
        std::vector<bool> interlaced(size_t(fields.frames()));
        for (int32_t i = 0; i < fields.frames(); ++i) interlaced[size_t(i)] = plan.Kind[size_t(i)] == ExactKind::Interlaced;
        ApplyExactTiming(project, plan);

        const std::vector<int> expected = expectedUnits(fields, interlaced);
        EXPECT_EQ(outputUnits(project, fields), expected);
        EXPECT_EQ(plan.Kept, int32_t(expected.size()));
        EXPECT_EQ(PredictedOutputFrameCount(project), plan.Kept);

        // Interlaced frames are exactly those of the insert, postprocessed.
        for (int32_t i = 0; i < fields.frames(); ++i) {
            const int p = fields.picture[size_t(2 * i)];
            const bool insert = p != fields.picture[size_t(2 * i + 1)] &&
                                (i == 0 || fields.picture[size_t(2 * i - 1)] != p) &&
                                (i + 1 == fields.frames() || fields.picture[size_t(2 * i + 2)] != fields.picture[size_t(2 * i + 1)]);
            EXPECT_EQ(interlaced[size_t(i)], insert) << "frame " << i;
            EXPECT_EQ(project.Frames[size_t(i)].PostProcess, insert) << "frame " << i;
        }
        // The frame map numbers the kept frames in order.
        int32_t output = 0;
        for (int32_t i = 0; i < project.FrameCount(); ++i) {
            EXPECT_EQ(project.FrameMap[size_t(i)], output);
            output += !project.Frames[size_t(i)].Decimate;
        }

        // Each kept picture's time is where it first appears; an interlaced frame's is its own.
        const ExactTimeline timeline = BuildExactTimeline(project);
        ASSERT_EQ(timeline.Field.size(), expected.size());
        const std::vector<int64_t> first = firstFields(fields);
        for (size_t k = 0; k < expected.size(); ++k) {
            const int64_t truth = expected[k] >= 0 ? first[size_t(expected[k])] : 2 * int64_t(-1 - expected[k]);
            EXPECT_EQ(timeline.Field[k], truth) << "output frame " << k;
        }
        EXPECT_TRUE(ExactV1Suffices(project, timeline));
    }
}

TEST(ExactTimingPlan, CyclesDropNoneOneOrTwoFrames)
{
    // Cuts that restart the cadence leave cycles of five pictures and cycles
    // with two repeats.
    Fields fields;
    materials[0].make(fields);
    Project project;
    projectOf(project, fields);
    ApplyExactTiming(project, PlanExactTiming(project));
    std::vector<int> drops(size_t(project.FrameCount() / 5));
    for (int32_t i = 0; i < int32_t(drops.size()) * 5; ++i) drops[size_t(i / 5)] += project.Frames[size_t(i)].Decimate;
    for (int n : {0, 1, 2}) EXPECT_NE(std::find(drops.begin(), drops.end(), n), drops.end()) << n << " drops";
    EXPECT_LE(*std::max_element(drops.begin(), drops.end()), 2);
    EXPECT_EQ(ExactCycleKept(project, 0), 5 - drops[0]);
}

TEST(ExactTimingFiles, TimecodesFollowThePictures)
{
    struct Case {
        const char* name;
        void (*make)(Fields&);
        std::vector<std::string> v1;
    };
    const Case cases[] = {
        {"continuous film is all at the film rate", [](Fields& f) { f.film(40, false, 0, 0); },
         {"# timecode format v1", "Assume 23.976023976024"}},
        {"29.97 video gets a range of its own",
         [](Fields& f) {
             f.film(20, false, 0, 0);
             f.video(10);
             f.film(20, false, 0, 0);
         },
         {"# timecode format v1", "Assume 23.976023976024", "20,30,29.97002997003", "49,49,19.98001998002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields;
        c.make(fields);
        Project project;
        projectOf(project, fields);
        ApplyExactTiming(project, PlanExactTiming(project));
        const ExactTimeline timeline = BuildExactTimeline(project);

        std::istringstream v1(TimecodeText(project));
        std::vector<std::string> lines;
        for (std::string line; std::getline(v1, line);) lines.push_back(line.substr(0, line.size() - 1));
        EXPECT_EQ(lines, c.v1);

        std::istringstream v2(ExactTimecodesV2(project, timeline));
        std::string line;
        std::getline(v2, line);
        EXPECT_EQ(line, "# timecode format v2\r");
        std::vector<double> times;
        while (std::getline(v2, line)) times.push_back(std::stod(line));
        ASSERT_EQ(times.size(), timeline.Field.size() + 1);
        for (size_t k = 0; k < timeline.Field.size(); ++k)
            EXPECT_NEAR(times[k], double(timeline.Field[k]) * 1001.0 / 60.0, 0.001);
        EXPECT_NEAR(times.back(), fields.frames() * 1001.0 / 30.0, 0.001) << "the last frame ends with the source";
    }
}

TEST(ExactTimingFiles, ScriptDeletesExactlyTheChosenFramesAndTheProjectKeepsTheMode)
{
    Fields fields;
    fields.film(9, false, 0, 0);
    fields.film(9, false, 2, 0);
    Project project;
    projectOf(project, fields);
    const std::string before = BuildProjectText(project);
    EXPECT_EQ(before.find("TIMING="), std::string::npos);
    ApplyExactTiming(project, PlanExactTiming(project));

    std::vector<std::string> dropped;
    for (int32_t i = 0; i < project.FrameCount(); ++i)
        if (project.Frames[size_t(i)].Decimate) dropped.push_back(std::to_string(i));
    ASSERT_FALSE(dropped.empty());
    std::string expected = "DeleteFrame(";
    for (size_t k = 0; k < dropped.size(); ++k) expected += (k ? "," : "") + dropped[k];
    expected += ")";
    const std::string script = JoinEntries(MakeOverrideList(project, nullptr, false));
    EXPECT_NE(script.find("\r\n" + expected + "\r\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("Decimate(cycle"), std::string::npos);

    const std::string text = BuildProjectText(project);
    EXPECT_NE(text.find("HASIMPORTEDDEFAULTSETTINGS=1\r\nTIMING=exact\r\n"), std::string::npos);
    project.ExactTiming = false;
    project.UpdateFrameMap();
    EXPECT_EQ(JoinEntries(MakeOverrideList(project, nullptr, false)).find("DeleteFrame"), std::string::npos);
}

TEST(ExactTimingFiles, LongListsOfDropsSplitIntoLinesFromTheEnd)
{
    Project project;
    newProject(project, 5000, ProjectTypeFieldMatching);
    for (int32_t i = 0; i < 5000; i += 2) project.Frames[size_t(i)].Decimate = true;
    project.ExactTiming = true;
    const std::vector<std::string> lines = ExactDeleteFrameLines(project);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("DeleteFrame(3000,3002,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("DeleteFrame(1000,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("DeleteFrame(0,2,", 0), 0u);
    EXPECT_NE(lines[2].find(",996,998)"), std::string::npos);
}

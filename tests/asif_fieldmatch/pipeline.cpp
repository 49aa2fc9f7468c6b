/*
 * Test helpers for field matching: they map match codes to the source frames of the two woven
 * fields, write those pairs as field-hint files, build test clips and grade a matcher against the
 * known origin of every field. The clips built here are frame selections, spliced raw fixtures,
 * film with a stretch of interlaced video, and a YUY2 copy of a YV12 clip. evaluate sorts each
 * frame into error lists from the weaves allowed there, describe prints those lists, and
 * expectErrorsOnlyNear checks that the errors sit close to given join frames.
 */
#include "pipeline.h"

#include "filters/fieldmatch/weave.h"
#include "fixtures.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fieldmatch_test {

using namespace asif;

// Returns (top, bottom). Code 1 takes both fields from frame i, code 0 moves one field to i+1, and
// any other code moves it to i-1, with the field order choosing which field moves; code 0 at i=5
// gives (6, 5) for tff and (5, 6) for bff. Nothing is clamped, so n at the last frame or p at
// frame 0 points outside the clip.
std::pair<int, int> fieldsOfMatch(int match, int i, bool tff)
{
    if (match == 1) return {i, i};
    if (match == 0) return tff ? std::pair{i + 1, i} : std::pair{i, i + 1};
    return tff ? std::pair{i, i - 1} : std::pair{i - 1, i};
}

void writeFieldHintFile(const std::string& path, const std::vector<int>& matches, const std::vector<bool>& postprocess,
                        bool tff)
{
    // postprocess is indexed alongside matches and must be at least as long; binary mode keeps
    // each "\r\n" exactly as written.
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < matches.size(); ++i) {
        auto [t, b] = fieldsOfMatch(matches[i], int(i), tff);
        out << t << "," << b << "," << (postprocess[i] ? "+" : "-") << "\r\n";
    }
}

std::string scratchPath(const std::string& name)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the tag is "test"; otherwise each non-alphanumeric character becomes
    // '_', e.g. suite "Registration", test "Overlays" and name "x.txt" give
    // "Registration_Overlays_x.txt".
    std::string tag = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
    for (char& c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "asif_fieldmatch";
    std::filesystem::create_directories(dir);
    return (dir / (tag + "_" + name)).string();
}

bool samePicture(const Frame& a, const Frame& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.pixelType() != b.pixelType()) return false;
    for (int i = 0; i < a.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        for (int y = 0; y < a.height(p); ++y) {
            const uint8_t* ra = a.read(p) + y * a.pitch(p);
            const uint8_t* rb = b.read(p) + y * b.pitch(p);
            int x = 0;
            // Bit 0 is masked out of the first 64 bytes of the first plane's first row. x then
            // stays where that loop stopped, and memcmp covers the rest of the row, which is
            // nothing when the row is at most 64 bytes.
            if (i == 0 && y == 0)
                for (; x < 64 && x < a.rowSize(p); ++x)
                    if ((ra[x] | 1) != (rb[x] | 1)) return false;
            if (std::memcmp(ra + x, rb + x, size_t(a.rowSize(p) - x)) != 0) return false;
        }
    }
    return true;
}

ClipPtr selectFrames(ClipPtr clip, const std::vector<int>& frames)
{
    std::vector<FramePtr> list;
    // Frames are fetched now, in the listed order, and repeats are allowed; of the VideoInfo only
    // num_frames changes.
    for (int f : frames) list.push_back(clip->getFrame(f));
    VideoInfo vi = clip->vi();
    vi.num_frames = int(list.size());
    return std::make_shared<testing_support::FrameListClip>(vi, std::move(list));
}

Hybrid hybridClip(ClipPtr telecined, ClipPtr source, int cut)
{
    std::vector<FramePtr> list;
    for (int f = 0; f < cut; ++f) list.push_back(telecined->getFrame(f));
    Hybrid h;
    h.videoFirst = cut;
    // Source frames k and k+1 give the top and bottom field of one video frame, and an odd last
    // frame is dropped: 40 source frames give 20 video frames, occupying [cut, cut + 20).
    for (int k = 0; k + 1 < source->vi().num_frames; k += 2) {
        FramePtr top = source->getFrame(k), bottom = source->getFrame(k + 1);
        list.push_back(weaveFrame(Weave{top.get(), bottom.get()}));
    }
    h.videoEnd = int(list.size());
    for (int f = cut; f < telecined->vi().num_frames; ++f) list.push_back(telecined->getFrame(f));
    VideoInfo vi = telecined->vi();
    vi.num_frames = int(list.size());
    h.clip = std::make_shared<testing_support::FrameListClip>(vi, std::move(list));
    return h;
}

std::vector<int> spliceRanges(const std::vector<std::pair<int, int>>& ranges)
{
    std::vector<int> frames;
    // Both ends are inclusive: kSplicePieces gives 18 + 15 + 1 + 3 = 37 frames, and its pieces
    // start at output frames 18, 33 and 34, matching kSpliceAt.
    for (auto [a, b] : ranges)
        for (int f = a; f <= b; ++f) frames.push_back(f);
    return frames;
}

std::string splicedFixtureName(const std::string& telecinedRaw)
{
    std::string name = std::filesystem::path(telecinedRaw).stem().string() + "_spliced";
    // Only the stem is kept, e.g. "dir/clip.yuv" becomes
    // "clip_spliced_0-17_23-37_43-43_47-49.yuv".
    for (auto [a, b] : kSplicePieces) name += "_" + std::to_string(a) + "-" + std::to_string(b);
    return name + ".yuv";
}

std::string spliceRawFixture(const std::string& raw, int width, int height, const std::vector<int>& frames,
                             const std::string& name)
{
    std::string path = testing_support::fixtureDir() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    // One yuv420p frame is a luma plane plus two quarter-size chroma planes: 720x480 gives 518400
    // bytes.
    size_t frameBytes = size_t(width) * size_t(height) * 3 / 2;
    std::ifstream in(raw, std::ios::binary);
    std::string tmp = path + ".part" + std::to_string(getpid()); // tests run in parallel
    std::ofstream out(tmp, std::ios::binary);
    std::vector<char> buf(frameBytes);
    for (int f : frames) {
        // Clears the eof or fail state left by the previous read; without this, the following
        // seekg and read would do nothing.
        in.clear();
        in.seekg(std::streamoff(frameBytes) * f);
        in.read(buf.data(), std::streamsize(frameBytes));
        out.write(buf.data(), std::streamsize(frameBytes));
    }
    out.close();
    // The splice appears under its final name only once complete, so a parallel run finds either
    // no file or a whole one.
    std::filesystem::rename(tmp, path);
    return path;
}

ClipPtr toYUY2(ClipPtr yv12)
{
    VideoInfo vi = yv12->vi();
    vi.pixel_type = CS_YUY2;
    std::vector<FramePtr> frames;
    for (int n = 0; n < vi.num_frames; ++n) {
        FramePtr src = yv12->getFrame(n);
        FramePtr dst = newFrame(vi);
        for (int y = 0; y < vi.height; ++y) {
            // Luma rows 0..7 take chroma rows 0,1,0,1,2,3,2,3, so rows 0 and 2 of the top field
            // share chroma row 0 and rows 1 and 3 share row 1.
            int cy = 2 * (y / 4) + (y & 1); // the chroma row of the same field
            const uint8_t* ly = src->read(PLANAR_Y) + y * src->pitch(PLANAR_Y);
            const uint8_t* lu = src->read(PLANAR_U) + cy * src->pitch(PLANAR_U);
            const uint8_t* lv = src->read(PLANAR_V) + cy * src->pitch(PLANAR_V);
            uint8_t* d = dst->write(0) + y * dst->pitch(0);
            // Each pixel pair becomes Y0 U Y1 V at byte 2*x; the width is taken to be even.
            for (int x = 0; x < vi.width; x += 2) {
                d[2 * x] = ly[x];
                d[2 * x + 1] = lu[x / 2];
                d[2 * x + 2] = ly[x + 1];
                d[2 * x + 3] = lv[x / 2];
            }
        }
        frames.push_back(dst);
    }
    return std::make_shared<testing_support::FrameListClip>(vi, std::move(frames));
}

Evaluation evaluate(const FieldSources& truth, const std::vector<Verdict>& verdicts,
                    const std::function<std::vector<std::pair<int, int>>(int)>& allowed)
{
    Evaluation e;
    for (int i = 0; i < int(verdicts.size()); ++i) {
        bool possible = false;
        for (auto [t, b] : allowed(i)) possible = possible || cleanWeave(truth, t, b);
        bool clean = cleanWeave(truth, verdicts[size_t(i)].top, verdicts[size_t(i)].bottom);
        // A frame with no clean weave goes to stillCombed, and if it is also unflagged, to
        // missedCombed as well; stillCombed alone is not counted by errors().
        if (!possible) e.stillCombed.push_back(i);
        if (!possible && !verdicts[size_t(i)].combed) e.missedCombed.push_back(i);
        if (possible && !clean) e.wrongMatch.push_back(i);
        if (clean && verdicts[size_t(i)].combed) e.falseCombed.push_back(i);
    }
    return e;
}

std::string describe(const Evaluation& e)
{
    std::ostringstream s;
    auto list = [&](const char* what, const std::vector<int>& v) {
        s << what << ":";
        for (int f : v) s << " " << f;
        s << "; ";
    };
    list("wrong match", e.wrongMatch);
    list("missed combed", e.missedCombed);
    list("false combed", e.falseCombed);
    list("still combed", e.stillCombed);
    return s.str();
}

// Example: joins {18, 33, 34} with perJoin 2 allow six errors in all; a wrong match at frame 21
// passes, while one at frame 40 fails.
void expectErrorsOnlyNear(const Evaluation& e, const std::vector<int>& joins, size_t perJoin)
{
    EXPECT_TRUE(e.missedCombed.empty()) << describe(e);
    EXPECT_LE(e.errors(), perJoin * joins.size()) << describe(e);
    for (const auto* list : {&e.wrongMatch, &e.falseCombed})
        for (int f : *list) {
            bool near = false;
            for (int j : joins) near = near || std::abs(f - j) <= 3;
            EXPECT_TRUE(near) << "frame " << f << " is far from a join; " << describe(e);
        }
}

} // namespace fieldmatch_test

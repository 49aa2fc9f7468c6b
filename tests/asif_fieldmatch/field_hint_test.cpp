/*
 * These tests build FieldHint over a synthetic clip whose every sample records its frame and
 * field, drive it with override files, and check that each output frame is assembled from the
 * named top and bottom fields and carries the hint its entry asks for. The second test checks the
 * exact error text for missing, empty-path and malformed files, and that an RGB source is refused.
 * Override files are written to scratch paths by writeFile just before FieldHint opens them, and
 * the expected pictures are built separately by composed so they never depend on FieldHint itself.
 */
#include "filters/fieldmatch/field_hint.h"
#include "filters/hints.h"
#include "pipeline.h"
#include "test_clips.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace asif;
using namespace fieldmatch_test;

namespace {
// Five frames, so an override naming frame 5 is clamped to frame 4.
constexpr int kFrames = 5;

// Every sample tells its frame and field: top-field rows hold 10n + 1, bottom-field rows 10n + 2
// (chroma rows by their own parity; YUY2 chroma bytes too).
ClipPtr fieldCodedClip(int32_t type)
{
    // Frame 3, for example, holds 31 in top-field rows and 32 in bottom-field rows; values stay
    // distinct per frame and field for these five frames.
    return testing_support::makeClip(testing_support::videoInfo(64, 16, type, kFrames),
                                     [](int n, int, int, int y) { return uint8_t(10 * n + 1 + (y & 1)); });
}

// The expected picture: top field of frame t, bottom field of frame b.
FramePtr composed(int32_t type, int t, int b)
{
    // Even rows get 10t+1 and odd rows 10b+2; for t=2, b=1 that is 21 and 12, the picture expected
    // for entry "2, 1,+".
    VideoInfo vi = testing_support::videoInfo(64, 16, type, 1);
    FramePtr f = newFrame(vi);
    for (int i = 0; i < f->planeCount(); ++i) {
        int p = Frame::planeCode(i);
        for (int y = 0; y < f->height(p); ++y)
            std::fill_n(f->write(p) + y * f->pitch(p), f->rowSize(p), uint8_t((y & 1) ? 10 * b + 2 : 10 * t + 1));
    }
    return f;
}

std::string writeFile(const std::string& name, const std::string& text)
{
    std::string path = scratchPath(name);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
} // namespace

TEST(FieldHint, BuildsTheNamedFieldsAndStampsHints)
{
    // Blanks after commas, CR LF, comments and empty lines, -1 and N clamped.
    std::string path = writeFile("hints.fh.txt", "0,0,-\r\n2, 1,+\r\n# note\n\n1,3\n-1,0,-\n4,5,+\n3 ,3 , -\n");
    struct Expect {
        int top, bottom;
        char hint;
    };
    // Six entries remain once the comment and empty lines are dropped: "-1,0,-" clamps top to 0,
    // "4,5,+" clamps bottom to 4, and "1,3" has no hint, shown as 0.
    const Expect expect[] = {{0, 0, '-'}, {2, 1, '+'}, {1, 3, 0}, {0, 0, '-'}, {4, 4, '+'}, {3, 3, '-'}};
    for (int32_t type : {CS_YV12, CS_YUY2}) {
        auto source = fieldCodedClip(type);
        // Hinted sources: an entry without a hint must clear it.
        for (int n = 0; n < kFrames; ++n) stampHint(*source->getFrame(n), kDecombMagic, kHintProgressive);
        auto fh = std::make_shared<FieldHint>(source, path, false);
        ASSERT_EQ(fh->vi().num_frames, 6);
        for (int k = 0; k < 6; ++k) {
            FramePtr got = fh->getFrame(k);
            EXPECT_TRUE(samePicture(*got, *composed(type, expect[k].top, expect[k].bottom))) << "entry " << k;
            auto hint = readHint(*got, kDecombMagic);
            if (expect[k].hint == 0) {
                EXPECT_FALSE(hint.has_value()) << k;
            } else {
                ASSERT_TRUE(hint.has_value()) << k;
                EXPECT_EQ(*hint & kHintProgressive, expect[k].hint == '-' ? kHintProgressive : 0u) << k;
            }
            // '-' must read as Clean, '+' as Combed, and an entry without a hint as None.
            EXPECT_EQ(hintVerdict(*got), expect[k].hint == '-' ? HintVerdict::Clean
                                         : expect[k].hint == '+' ? HintVerdict::Combed
                                                                 : HintVerdict::None);
        }
    }
}

TEST(FieldHint, ReportsFileProblems)
{
    auto clip = fieldCodedClip(CS_YV12);
    struct Case {
        std::string path;
        std::string message;
    };
    // Entries are numbered from 1; in bad1 the malformed "1;1" is the second entry, and a single
    // number or an unknown hint letter fails entry 1.
    const Case cases[] = {
        {"", "FieldHint: requires option 'ovr'"},
        {scratchPath("missing.txt"), "FieldHint: can't open ovr file \"" + scratchPath("missing.txt") + "\": no such file"},
        {writeFile("bad1.txt", "0,0,-\n1;1\n"), "FieldHint: can't parse override entry 2"},
        {writeFile("bad2.txt", "0,0,x\n"), "FieldHint: can't parse override entry 1"},
        {writeFile("bad3.txt", "0\n"), "FieldHint: can't parse override entry 1"},
    };
    for (const Case& c : cases) {
        try {
            FieldHint fh(clip, c.path, false);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    auto rgb = testing_support::numberedClip(2, 64, 16, CS_BGR32);
    // The override file is valid, so the throw comes from the CS_BGR32 source alone.
    EXPECT_THROW(FieldHint(rgb, writeFile("ok.txt", "0,0\n"), false), AsifError);
}

/*
 * Tests BuildEditorSourceClip. It opens a source file with a function chosen by its lower-cased
 * extension and reports the uncut frame count through its int reference. It then drops each
 * inclusive cut range and splices the remaining pieces in order; failures throw EAsifException
 * with a message.
 */
#include "common/source_clip.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A 20-frame script source whose frame n has luma n.
std::string numberedScript(const std::string& name)
{
    std::string path = ::testing::TempDir() + name;
    // Numbered recurses down to zero and appends one frame per level, so the clip has 20 frames.
    // color_yuv packs Y into the top byte, so frame n gets luma n with neutral chroma.
    std::ofstream(path, std::ios::binary)
        << "c = BlankClip(length=1, width=16, height=16, pixel_type=\"YV12\", color_yuv=$008080)\r\n"
           "function Numbered(clip c, int n) { return n == 0 ? c : Numbered(c, n - 1) + c.BlankClip(color_yuv=n*65536 + $8080) }\r\n"
           "Numbered(c, 19)\r\n";
    return path;
}

std::vector<int> lumaOfFrames(IAsifClip& clip)
{
    std::vector<int> out;
    // The first luma byte of each frame equals the source frame number it came from, so the result
    // lists the frames kept.
    for (int n = 0; n < clip.GetVideoInfo().num_frames; ++n) out.push_back(clip.GetFrame(n)->GetReadPtr(PLANAR_Y)[0]);
    return out;
}

// Expands inclusive ranges: {{0, 1}, {10, 12}} gives 0, 1, 10, 11, 12.
std::vector<int> frames(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> out;
    for (auto [a, b] : ranges)
        for (int i = a; i <= b; ++i) out.push_back(i);
    return out;
}

} // namespace

TEST(SourceClip, CutListPieces)
{
    const std::string source = numberedScript("numbered.avs");
    struct Case {
        std::vector<SourceCut> cuts;
        std::vector<int> kept;
    } cases[] = {
        {{}, frames({{0, 19}})},
        {{{0, 4}}, frames({{5, 19}})},                   // no leading piece
        {{{15, 19}}, frames({{0, 14}})},                 // no trailing piece
        {{{5, 9}}, frames({{0, 4}, {10, 19}})},          // two pieces
        {{{1, 3}, {8, 8}, {12, 18}}, frames({{0, 0}, {4, 7}, {9, 11}, {19, 19}})},
        {{{2, 4}, {5, 9}}, frames({{0, 1}, {10, 19}})},  // touching cuts leave no empty piece
    };
    for (const auto& tc : cases) {
        TAsifScriptEnvironment env;
        int actual = -1;
        IAsifClipPtr clip = BuildEditorSourceClip(env, "/plugins/", source, tc.cuts, actual, {});
        // actual is always the count before cutting, whatever the cuts remove.
        EXPECT_EQ(actual, 20);
        EXPECT_EQ(lumaOfFrames(*clip), tc.kept) << tc.cuts.size();
    }
}

TEST(SourceClip, Failures)
{
    const std::string source = numberedScript("numbered2.AVS"); // extensions compare in lower case
    TAsifScriptEnvironment env;
    int actual = 0;
    auto messageOf = [&](const std::string& file, std::vector<SourceCut> cuts) -> std::string {
        try {
            BuildEditorSourceClip(env, "/plugins/", file, cuts, actual, {});
        } catch (const EAsifException& e) {
            return e.what();
        }
        return "";
    };
    // A single cut over every frame throws, yet actual is already set to 20, so the count is taken
    // before the cuts are applied.
    EXPECT_EQ(messageOf(source, {{0, 19}}), "Nothing left after cutting");
    EXPECT_EQ(actual, 20);
    EXPECT_EQ(messageOf(::testing::TempDir() + "absent.mkv", {}), "Video file not found.");
    // The extension picks the source function; the file's content decides the rest.
    std::string d2v = ::testing::TempDir() + "movie.D2V";
    std::ofstream(d2v) << "not a project\n";
    // Only the text of the error is checked for the function name chosen by the D2V extension;
    // what the source function makes of the content is left to the engine.
    EXPECT_NE(messageOf(d2v, {}).find("\"DGDecode_Mpeg2Source\""), std::string::npos);
    std::string mkv = ::testing::TempDir() + "movie.mkv";
    std::ofstream(mkv) << "not a video\n";
    EXPECT_NE(messageOf(mkv, {}).find("\"FFVideoSource\""), std::string::npos);
}

/*
 * Checks how each metrics-collecting plugin turns its filter's output into project sections.
 * Telecide and Decimate read captured log lines. TFM, TDecimate and SCXvid read a file named by
 * FLogPath, and TFM+TelecideMetrics reads both. Each test sets FFramecount, writes input through
 * writeTemp, and compares the TStrings output and the THarvProjectHeader fields. Kinds that read a
 * file must delete it afterwards, and malformed input must end in EConvertError, ERangeError or a
 * plugin exception.
 */
#include "harv/core/decimation_plugins.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/harv_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string writeTemp(const std::string& text)
{
    // GetTempFile gives a fresh empty file, so the text written there replaces nothing else.
    std::string path = THarvPlugin::GetTempFile();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line of `section` for frame (or entry) `index`.
std::string sectionLine(const TStrings& out, const std::string& section, size_t index)
{
    // Finds the first line equal to the section name and steps index+1 past it. "<missing>" comes
    // back when the section is absent or too short, so a bad lookup fails the assertion instead of
    // reading past the end.
    auto it = std::find(out.begin(), out.end(), section);
    if (it == out.end() || size_t(out.end() - it) <= index + 1) return "<missing>";
    return *(it + 1 + ptrdiff_t(index));
}

} // namespace

TEST(TelecideLog, DescribedExamplesLandInTheirColumns)
{
    TTelecide telecide("", true);
    telecide.FFramecount = 14;
    TStrings out;
    THarvProjectHeader header;
    // A frame's metrics row is the matches triple reversed, then the vmetrics triple reversed.
    // Frame 12's 30 40 50 and 1 2 3 give "50 40 30 3 2 1". Lines not starting with "Telecide:
    // frame" are skipped, and the trailing [chosen=3] is ignored.
    telecide.ProcessLog({"Telecide: frame 12: matches: 30 40 50", "Telecide: frame 12: vmetrics: 1 2 3",
                         "Telecide: frame 13: matches: 1520 310 2875", "Telecide: frame 13: vmetrics: 40 3 61 [chosen=3]",
                         "Telecide: frame 13: [using c] [progressive]", "Telecide: frame 5: [using p] [interlaced]",
                         "Telecide 5.2 by somebody", "unrelated line frame 12: matches: 9 9 9"},
                        out, header);
    EXPECT_EQ(sectionLine(out, "[METRICS]", 12), "50 40 30 3 2 1");
    EXPECT_EQ(sectionLine(out, "[METRICS]", 13), "2875 310 1520 61 3 40");
    EXPECT_EQ(sectionLine(out, "[MATCHES]", 13), "c");
    EXPECT_EQ(sectionLine(out, "[ORIGINALMATCHES]", 13), "c");
    EXPECT_EQ(sectionLine(out, "[MATCHES]", 5), "p");
    EXPECT_EQ(sectionLine(out, "[MATCHES]", 0), "n"); // never named
    // Only frames whose last flag is interlaced are listed under [POSTPROCESS]. Frame 5 is listed,
    // progressive frame 13 is not, and the section closes with an empty line.
    EXPECT_EQ(sectionLine(out, "[POSTPROCESS]", 0), "5");
    EXPECT_EQ(sectionLine(out, "[POSTPROCESS]", 1), "");
    // The header gets type 1 and the settings' order. The frame count is filled only because it
    // was still 0.
    EXPECT_EQ(header.ProjectType, 1);
    EXPECT_EQ(header.Order, 1);
    EXPECT_EQ(header.FrameCount, 14);
    EXPECT_EQ(header.PostProcessor, ppDecombBlend);
}

TEST(TelecideLog, WholeOutputOfASmallClip)
{
    TTelecide telecide("", true);
    telecide.Settings.order = 0;
    telecide.Settings.blend = 0;
    telecide.FFramecount = 3;
    TStrings out{"[EARLIER]"};
    THarvProjectHeader header;
    header.FrameCount = 500; // set by an earlier plugin: kept
    telecide.ProcessLog({"Telecide: frame 0: matches: 1 2 3", "Telecide: frame 0: [using n] [interlaced]",
                         "Telecide: frame 1: [using c] [interlaced]", "Telecide: frame 1: [using x] [progressive]",
                         "Telecide: frame 2: [using p]"},
                        out, header);
    // Every frame below FFramecount gets a row, with zeros and "n" where the log said nothing.
    // Each section closes with an empty line, and the section already in out stays in front.
    const TStrings expected{"[EARLIER]", "[METRICS]", "3 2 1 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "",
                            "[MATCHES]", "n", "c", "p", "", "[ORIGINALMATCHES]", "n", "c", "p", "",
                            "[POSTPROCESS]", "0", ""};
    EXPECT_EQ(out, expected); // frame 1: its last line decides the flag; an unknown match changes nothing
    EXPECT_EQ(header.Order, 0);
    EXPECT_EQ(header.FrameCount, 500);
    // With blend turned off, the recorded post-processor becomes ppDecombInterpolate instead of
    // ppDecombBlend.
    EXPECT_EQ(header.PostProcessor, ppDecombInterpolate);
}

TEST(TelecideLog, PostUnsetListsNoFrame)
{
    TTelecide telecide("", true);
    telecide.Settings.post = 0;
    telecide.FFramecount = 2;
    TStrings out;
    THarvProjectHeader header;
    telecide.ProcessLog({"Telecide: frame 1: [using c] [interlaced]"}, out, header);
    // With post 0, no frame is listed even though frame 1 is flagged interlaced.
    EXPECT_EQ(sectionLine(out, "[POSTPROCESS]", 0), "");
}

TEST(TelecideLog, MalformedLinesFailTheProcessing)
{
    struct Case {
        const char* line;
        bool range;
    };
    // A non-numeric frame or metric, or a vmetrics line with too few values, is a conversion
    // error. A frame outside the table is a range error.
    for (Case c : {Case{"Telecide: frame x: matches: 1 2 3", false}, Case{"Telecide: frame 1: matches: 1 b 3", false},
                   Case{"Telecide: frame 1: vmetrics: 1 2", false}, Case{"Telecide: frame 28: [using c]", true},
                   Case{"Telecide: frame -1: [using c]", true}}) {
        SCOPED_TRACE(c.line);
        TTelecide telecide("", true);
        telecide.FFramecount = 3; // table of frames 0..27
        TStrings out;
        THarvProjectHeader header;
        if (c.range) {
            EXPECT_THROW(telecide.ProcessLog({c.line}, out, header), ERangeError);
        } else {
            EXPECT_THROW(telecide.ProcessLog({c.line}, out, header), EConvertError);
        }
    }
    TTelecide telecide("", true);
    telecide.FFramecount = 3;
    TStrings out;
    THarvProjectHeader header;
    EXPECT_NO_THROW(telecide.ProcessLog({"Telecide: frame 27: [using c]"}, out, header));
}

TEST(TFMOutput, LinesBecomeMatchesMarksAndMetrics)
{
    TTFM tfm("", true);
    tfm.Settings.field = 1; // the order's field
    tfm.FFramecount = 4;
    // The header lines and the blank line yield no frame, a CRLF ending is accepted, and the extra
    // number before the bracket in frame 2's line is skipped.
    tfm.FLogPath = writeTemp("#TFM 1.0 (asif)\nfield = top\ncrc32 = 1a2b\n"
                             "0 c - [12] (40 12 35 60 70)\r\n1 h + [5] (1 5 3 4 6)\n\n"
                             "2 p + 1 [7] (7 8 9 10 11)\n");
    TStrings out;
    THarvProjectHeader header;
    tfm.ProcessLog({}, out, header);
    // With the same field, a row is three zeros, then the fifth, second and first values, so (40
    // 12 35 60 70) gives "70 12 40". "+" lists the frame under [POSTPROCESS] and "h" is recorded
    // as c. Frame 3, absent from the file, stays n with zeros.
    const TStrings expected{"[MATCHES]", "c", "c", "p", "n", "", "[ORIGINALMATCHES]", "c", "c", "p", "n", "",
                            "[POSTPROCESS]", "1", "2", "", "[METRICS]", "0 0 0 70 12 40", "0 0 0 6 5 1",
                            "0 0 0 11 8 7", "0 0 0 0 0 0", ""};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(header.ProjectType, 1);
    EXPECT_EQ(header.PostProcessor, ppTDeint);
    EXPECT_EQ(header.FrameCount, 4);
    EXPECT_FALSE(std::filesystem::exists(tfm.FLogPath)); // read, then deleted
}

TEST(TFMOutput, DifferentFieldTakesOtherColumnsAndPpZeroMarksNothing)
{
    TTFM tfm("", true);
    tfm.Settings.field = 0; // order 1: different field
    tfm.Settings.pp = 0;
    tfm.FFramecount = 1;
    tfm.FLogPath = writeTemp("0 b + [12] (40 12 35 60 70)\n");
    TStrings out;
    THarvProjectHeader header;
    tfm.ProcessLog({}, out, header);
    // Under the other field the row takes the third, second and fourth values, giving "35 12 60",
    // and the b match is written as p.
    EXPECT_EQ(sectionLine(out, "[METRICS]", 0), "0 0 0 35 12 60");
    EXPECT_EQ(sectionLine(out, "[MATCHES]", 0), "p");
    // pp 0 leaves [POSTPROCESS] empty despite the "+" mark.
    EXPECT_EQ(sectionLine(out, "[POSTPROCESS]", 0), "");
}

TEST(TFMOutput, FailuresAndEmptyClip)
{
    auto run = [](const std::string& text, int frames) {
        TTFM tfm("", true);
        tfm.FFramecount = frames;
        tfm.FLogPath = writeTemp(text);
        TStrings out;
        THarvProjectHeader header;
        tfm.ProcessLog({}, out, header);
        return out;
    };
    try {
        run("3 x - [1] (1 2 3 4 5)\n", 5);
        ADD_FAILURE() << "no error";
    } catch (const EHarvPluginException& e) {
        EXPECT_STREQ(e.what(), "'x' is an unknown match");
    }
    EXPECT_THROW(run("3 c - [1] (1 2 z 4 5)\n", 5), EConvertError);
    // Frame 40 is past what the table holds, so it raises a range error rather than being skipped.
    EXPECT_THROW(run("40 c - [1] (1 2 3 4 5)\n", 5), ERangeError);
    // An empty file with no frames still writes all four section names, each followed by its empty
    // line.
    EXPECT_EQ(run("", 0), (TStrings{"[MATCHES]", "", "[ORIGINALMATCHES]", "", "[POSTPROCESS]", "", "[METRICS]", ""}));

    TTFM missing("", true);
    missing.FLogPath = "/nonexistent/tfm.txt";
    TStrings out;
    THarvProjectHeader header;
    // A log file that cannot be opened raises std::runtime_error instead of giving empty sections.
    EXPECT_THROW(missing.ProcessLog({}, out, header), std::runtime_error);
}

TEST(TFMAndTelecideLog, MatchesFromTheFileMetricsFromTheLines)
{
    TTFMAndTelecide both("", true);
    both.FFramecount = 2;
    both.FLogPath = writeTemp("0 c - [1] (1 2 3 4 5)\n1 n + [3] (1 2 3 4 5)\n");
    TStrings out;
    THarvProjectHeader header;
    // Matches and "+" marks come from the file and metrics from the log. The frame 99 line raises
    // no error, and frame 1 keeps the file's n, so no match or flag is taken from the log.
    both.ProcessLog({"Telecide: frame 1: matches: 10 20 30", "Telecide: frame 1: vmetrics: 4 5 6",
                     "Telecide: frame 1: [using p] [interlaced]", "Telecide: frame 99: [using c]"},
                    out, header);
    const TStrings expected{"[MATCHES]", "c", "n", "", "[ORIGINALMATCHES]", "c", "n", "", "[POSTPROCESS]", "1", "",
                            "[METRICS]", "0 0 0 0 0 0", "30 20 10 6 5 4", ""};
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(std::filesystem::exists(both.FLogPath));
}

TEST(DecimateLog, MetricsFromTheLinesThatCount)
{
    struct Case {
        const char* line;
        int frame;
        int metric;
    };
    // A kept value is the decimal metric times 100, with halves rounded to even: 0.125 gives 12
    // and 0.375 gives 38. Lines with a leading space or a non-numeric frame leave the rows at 0.
    const Case cases[] = {
        {"Decimate: 7: 1.23", 7, 123},      {"Decimate: 7: 0.50", 7, 50},    {"Decimate: 7: 3", 7, 0},
        {"Decimate: in frm 8 use frm 10", 8, 0}, {"Decimate: 7: -1", 7, -100}, {"Decimate: 2: 0.125", 2, 12},
        {"Decimate: 3: 0.375", 3, 38},      {" Decimate: 4: 1.00", 4, 0},    {"Decimate: x7: 1.00", 7, 0},
        {"Decimate: 29: 99.99", 29, 0},     {"Decimate: 9: 12.50", 9, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TDecimate decimate("", true);
        decimate.FFramecount = 10;
        TStrings out;
        THarvProjectHeader header;
        decimate.ProcessLog({c.line}, out, header);
        ASSERT_EQ(out.size(), 11u); // header line and ten frames, no empty line
        EXPECT_EQ(out[0], "[DECIMATEMETRICS]");
        if (c.frame < 10) {
            EXPECT_EQ(out[size_t(c.frame) + 1], std::to_string(c.metric));
        }
    }
    TDecimate decimate("", true);
    decimate.FFramecount = 10;
    TStrings out;
    THarvProjectHeader header;
    // A comma decimal separator is a conversion error. Frame 35, and a value whose scaled metric
    // cannot fit, are range errors.
    EXPECT_THROW(decimate.ProcessLog({"Decimate: 7: 1,5"}, out, header), EConvertError);
    EXPECT_THROW(decimate.ProcessLog({"Decimate: 35: 1.5"}, out, header), ERangeError);
    EXPECT_THROW(decimate.ProcessLog({"Decimate: 3: 1e300"}, out, header), ERangeError);
}

TEST(TDecimateOutput, FileLinesGiveTheMetrics)
{
    auto run = [](const std::string& text, int frames) {
        TTDecimate tdecimate("", true);
        tdecimate.FFramecount = frames;
        tdecimate.FLogPath = writeTemp(text);
        TStrings out;
        THarvProjectHeader header;
        tdecimate.ProcessLog({}, out, header);
        return out;
    };
    // Lines starting with # and the blank line are skipped. In each data line the second number is
    // the frame's metric, so "1 1843 20117" puts 1843 at frame 1, and unlisted frames stay 0. No
    // empty line closes this section.
    EXPECT_EQ(run("#TDecimate 1 (asif)\n#crc32 = 00000000, blockx = 32, blocky = 32, chroma = T\n0 0 0\n1 1843 20117\n\n", 3),
              (TStrings{"[DECIMATEMETRICS]", "0", "1843", "0"}));
    // Both numbers after the frame are parsed, so a bad third value fails just as a bad second one
    // does.
    EXPECT_THROW(run("1 5 x\n", 3), EConvertError);
    EXPECT_THROW(run("1 y 5\n", 3), EConvertError);
    EXPECT_THROW(run("3 5 5\n", 3), ERangeError);
}

TEST(SCXvidLog, IntraFramesStartSectionsAndTheLogIsCopied)
{
    // Every line except the comment and the blank one counts as a frame. Lines starting with i
    // open sections, so the intra frames at 0 and 3 give "0,0" and "3,0".
    const std::string log = "# XviD 2pass stat file\n"
                            "i 2 1350 0 0 25120 1200\np 2 10 1200 140 3100 80\n\np 2 4 1180 166 2900 70\n"
                            "i 2 1350 0 0 25120 1200\n";
    // The copy goes beside the temporary files, so the test writes nowhere else.
    const std::string copy = std::filesystem::path(THarvPlugin::GetTempFile()).parent_path().string() + "/copy.log";
    TSCXvid scxvid(copy, true);
    scxvid.FLogPath = writeTemp(log);
    TStrings out;
    THarvProjectHeader header;
    scxvid.ProcessLog({}, out, header);
    EXPECT_EQ(out, (TStrings{"[SECTIONS]", "0,0", "3,0"}));
    // The copy must match the log byte for byte, comment and blank line included.
    EXPECT_EQ(readAll(copy), log);
    EXPECT_FALSE(std::filesystem::exists(scxvid.FLogPath));
    EXPECT_EQ(header.ProjectType, 0);
    std::filesystem::remove(copy);

    TSCXvid noCopy("", true);
    noCopy.FLogPath = writeTemp(log);
    // Without a copy path, the temporary log is still deleted.
    noCopy.ProcessLog({}, out, header);
    EXPECT_FALSE(std::filesystem::exists(noCopy.FLogPath));

    // A copy that cannot be written fails the job.
    TSCXvid fullDisk("/dev/full", true);
    // /dev/full opens but fails every write, which drives the write-failure path. The temporary
    // log must still be removed.
    fullDisk.FLogPath = writeTemp(log);
    EXPECT_THROW(fullDisk.ProcessLog({}, out, header), EHarvPluginException);
    EXPECT_FALSE(std::filesystem::exists(fullDisk.FLogPath));
}

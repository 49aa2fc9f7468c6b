/*
 * Builds the script calls for three field-matching plugin kinds and turns what their filters
 * reported into per-frame project sections. Telecide runs with its debug lines on, and ProcessLog
 * parses the captured "Telecide:" lines. TFM writes its own output to a temporary file, and
 * ReadTFMOutput parses that file after the run. The third kind stacks a Telecide branch under
 * TFM's clip: TFM supplies the matches, and Telecide's debug lines supply the metrics. Invoke must
 * run before ProcessLog, because it records FFramecount, and for TFM also FLogPath, which the log
 * processing reads.
 */
#include "harv/core/field_matching_plugins.h"
#include "harv/core/harv_text.h"
#include "harv/core/hex_settings.h"
#include "harv/core/plugin_support.h"

#include "common/vshared.h"

#include <algorithm>
#include <cstring>

using harv::Contains;
using harv::StrToInt;
using harv::TFrameEntry;
using harv::TFrameTable;
using vshared::token;

namespace {

// Lines of Telecide's debug output: the frame of token 2, then matches,
// vmetrics or the decision. Calls onLine(frame, line) for each "Telecide:" line.
template <class OnLine>
void forEachTelecideLine(const TStrings& log, OnLine onLine)
{
    for (const std::string& line : log) {
        if (!Contains(line, "Telecide:")) continue;
        // The last character of token 2 is dropped before the rest is parsed as the frame number.
        onLine(StrToInt(harv::WithoutLastChar(token(line, 2))), line);
    }
}

// Tokens 4 to 6 are stored in reverse order: with first = 3, metrics[3] gets token 6, metrics[4]
// gets token 5 and metrics[5] gets token 4. A "matches" line fills slots 0 to 2 and a "vmetrics"
// line fills slots 3 to 5.
void readMetricTriple(const std::string& line, std::array<int32_t, 6>& metrics, size_t first)
{
    metrics[first] = StrToInt(token(line, 6));
    metrics[first + 1] = StrToInt(token(line, 5));
    metrics[first + 2] = StrToInt(token(line, 4));
}

} // namespace

// strnlen is bounded by the array, so a path that fills all 2048 bytes with no zero still gives
// 2048 characters and nothing past the array is read.
std::string TTFMSettings::D2V() const { return std::string(d2v, strnlen(d2v, sizeof d2v)); }

void TTFMSettings::SetD2V(const std::string& path)
{
    // Zeroing first stops a shorter path from leaving bytes of the previous one in the record, and
    // those bytes are part of the hex settings text.
    std::memset(d2v, 0, sizeof d2v);
    std::memcpy(d2v, path.data(), std::min(path.size(), sizeof d2v));
}

// --- Telecide ---------------------------------------------------------------

TTelecide::TTelecide(const std::string& settings, bool selected) : THarvPlugin(settings, selected)
{
    // Empty settings keep the member defaults of TTelecideSettings. Otherwise the hex text
    // overwrites the whole record.
    if (!settings.empty()) harv::HexToRecord(settings, Settings);
}

std::string TTelecide::GetSettings() const { return harv::RecordToHex(Settings); }

IAsifClipPtr TTelecide::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    const TTelecideSettings& s = Settings;
    // ProcessLog sizes its frame table from this count.
    FFramecount = video->GetVideoInfo().num_frames;
    env.ClipArg(video);
    // The stored order is imposed on the clip before Telecide sees it: nonzero gives AssumeTFF and
    // zero gives AssumeBFF.
    IAsifClipPtr ordered = env.InvokeWithClipResult(s.order != 0 ? "AssumeTFF" : "AssumeBFF");
    env.ClipArg(ordered);
    // Debug lines are requested only for the job run, not for dialog previews, and ProcessLog
    // reads only those lines.
    env.BoolArg(!Preview, "debug");
    env.BoolArg(s.blend != 0, "blend");
    env.BoolArg(false, "show");
    env.IntArg(s.guide, "guide");
    env.IntArg(s.back, "back");
    env.IntArg(s.nt, "nt");
    env.IntArg(s.gthresh, "gthresh");
    env.IntArg(s.vthresh, "vthresh");
    env.IntArg(s.bthresh, "bthresh");
    env.IntArg(s.dthresh, "dthresh");
    env.BoolArg(s.chroma != 0, "chroma");
    env.IntArg(s.y0, "y0");
    env.IntArg(s.y1, "y1");
    // The stored post value is a boolean, but the filter receives 2 for true and 1 for false.
    env.IntArg(s.post != 0 ? 2 : 1, "post");
    // Close calls follow the film's cadence where grain, coding noise or a
    // mostly still picture hide it from the weaves.
    env.BoolArg(true, "cadence");
    return env.InvokeWithClipResult("Telecide");
}

void TTelecide::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    TFrameTable<TFrameEntry> table(int64_t(FFramecount) + 25);
    const bool post = Settings.post != 0;
    // A frame can have several lines, and each line fills only its own part of the entry.
    forEachTelecideLine(Log, [&](int32_t frame, const std::string& line) {
        TFrameEntry& entry = table[frame];
        if (Contains(line, "using")) {
            const std::string m = token(line, 4);
            // Token 4 of a decision line maps "c]" to 1, "n]" to 0 and "p]" to 2. Any other token
            // leaves the match unchanged.
            if (m == "c]") entry.Match = 1;
            else if (m == "n]") entry.Match = 0;
            else if (m == "p]") entry.Match = 2;
        } else if (Contains(line, "matches")) {
            readMetricTriple(line, entry.Metrics, 0);
        } else if (Contains(line, "vmetrics")) {
            readMetricTriple(line, entry.Metrics, 3);
        }
        // This is reassigned on every Telecide line of the frame, so the frame's last line decides
        // it. It is true only when post is on and that line contains "interlaced".
        entry.PostProcess = post && Contains(line, "interlaced");
    });

    Header.ProjectType = 1;
    Header.Order = Settings.order;
    // The frame count is filled only when no earlier plugin has put a positive one in the header.
    if (Header.FrameCount <= 0) Header.FrameCount = FFramecount;
    // The blend setting decides which Decomb postprocessor the header names.
    Header.PostProcessor = Settings.blend != 0 ? ppDecombBlend : ppDecombInterpolate;

    // This kind writes the metrics before the match sections.
    harv::WriteMetrics(Outfile, table, FFramecount);
    harv::WriteMatchSections(Outfile, table, FFramecount);
}

// --- TFM ----------------------------------------------------------------------

TTFM::TTFM(const std::string& settings, bool selected) : THarvPlugin(settings, selected)
{
    if (!settings.empty()) harv::HexToRecord(settings, Settings);
}

std::string TTFM::GetSettings() const { return harv::RecordToHex(Settings); }

IAsifClipPtr TTFM::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    const TTFMSettings& s = Settings;
    FFramecount = video->GetVideoInfo().num_frames;
    env.ClipArg(video);
    env.IntArg(s.order, "order");
    env.IntArg(s.mode, "mode");
    // The filter always gets pp of at least 1, even when the stored pp is 0. ReadTFMOutput marks
    // postprocessing only when the stored pp is above 0.
    env.IntArg(std::max<int>(s.pp, 1), "pp");
    env.IntArg(s.field, "field");
    env.IntArg(s.cthresh, "cthresh");
    env.IntArg(s.mi, "mi");
    env.IntArg(s.blockx, "blockx");
    env.IntArg(s.blocky, "blocky");
    env.IntArg(s.mthresh, "mthresh");
    env.IntArg(s.y0, "y0");
    env.IntArg(s.y1, "y1");
    env.IntArg(s.slow, "slow");
    env.IntArg(s.micmatching, "micmatching");
    env.IntArg(2, "micout");
    env.IntArg(s.metric, "metric");
    env.BoolArg(s.chroma != 0, "chroma");
    env.BoolArg(s.mchroma != 0, "mchroma");
    env.BoolArg(false, "display");
    env.BoolArg(false, "debug");
    env.IntArg(4, "flags");
    env.CharArg(s.D2V(), "d2v");
    // Only a job run gets a new temporary output file. A preview leaves FLogPath as it was.
    if (!Preview) {
        FLogPath = GetTempFile();
        env.CharArg(FLogPath, "output");
    }
    return env.InvokeWithClipResult("TFM");
}

void TTFM::ReadTFMOutput(TStrings& Outfile, THarvProjectHeader& Header, bool WithMetrics)
{
    const TStrings lines = harv::ReadTextLines(FLogPath);
    // The metrics use the other field's columns only when field is neither -1 nor equal to order.
    // For example, order 1 with field 0 gives true.
    const bool differentField = Settings.field != -1 && Settings.field != int(Settings.order);
    // This delimiter set adds parentheses to space and line ends for the metric tokens.
    const char* withParens = " \r\n()";
    TFrameTable<TFrameEntry> table(int64_t(FFramecount) + 25);
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        int32_t frame = -1;
        // frame is reset to -1 because a failed parse is not relied on to leave it alone. Lines
        // that are empty or do not start with a non-negative number are skipped.
        if (!harv::TryStrToInt(token(line, 0), frame)) frame = -1;
        if (frame < 0) continue;
        TFrameEntry& entry = table[frame];
        const std::string matchToken = token(line, 1);
        const char m = matchToken.empty() ? '\0' : matchToken[0];
        // The match is taken from the first character of token 1: 'p' or 'b' gives 2, 'c', 'h' or
        // 'l' gives 1, and 'n' or 'u' gives 0, the same numbers Telecide's decisions use.
        if (m == 'p' || m == 'b') entry.Match = 2;
        else if (m == 'c' || m == 'h' || m == 'l') entry.Match = 1;
        else if (m == 'n' || m == 'u') entry.Match = 0;
        else throw EHarvPluginException("'" + matchToken.substr(0, m ? 1 : 0) + "' is an unknown match");

        // k is 9 when token 9 is empty and 10 otherwise, so the metric columns are counted back
        // from the line's end. For example, with k = 10, Metrics[4] is token 6.
        const int k = token(line, 9).empty() ? 9 : 10;
        entry.Metrics[4] = StrToInt(token(line, k - 4, withParens));
        // With k = 10, the other field takes Metrics[3] from token 7 and Metrics[5] from token 8,
        // while the same field takes them from token 9 and token 5.
        if (differentField) {
            entry.Metrics[3] = StrToInt(token(line, k - 3, withParens));
            entry.Metrics[5] = StrToInt(token(line, k - 2, withParens));
        } else {
            entry.Metrics[3] = StrToInt(token(line, k - 1, withParens));
            entry.Metrics[5] = StrToInt(token(line, k - 5, withParens));
        }
        // A frame is marked only when pp is above 0 and token 2 is exactly "+".
        entry.PostProcess = Settings.pp > 0 && token(line, 2) == "+";
    }

    Header.ProjectType = 1;
    Header.Order = Settings.order;
    if (Header.FrameCount <= 0) Header.FrameCount = FFramecount;
    Header.PostProcessor = ppTDeint;

    // Matches are written first, and metrics follow only when WithMetrics is set. TTFMAndTelecide
    // passes false and writes Telecide's metrics instead.
    harv::WriteMatchSections(Outfile, table, FFramecount);
    if (WithMetrics) harv::WriteMetrics(Outfile, table, FFramecount);
}

void TTFM::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    (void)Log;
    // The captured log is not read. Everything comes from the file TFM wrote, which is deleted
    // once it has been read.
    ReadTFMOutput(Outfile, Header, true);
    harv::DeleteFileQuietly(FLogPath);
}

// --- TFM with Telecide's metrics ------------------------------------------------

IAsifClipPtr TTFMAndTelecide::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    // This builds the TFM chain and also sets FFramecount and FLogPath for ProcessLog.
    IAsifClipPtr matched = TTFM::Invoke(env, video, Preview);
    // A preview shows plain TFM without the Telecide branch.
    if (Preview) return matched;
    // Telecide works on the original video, with the order imposed, and not on TFM's output.
    env.ClipArg(video);
    IAsifClipPtr ordered = env.InvokeWithClipResult(Settings.order != 0 ? "AssumeTFF" : "AssumeBFF");
    env.ClipArg(ordered);
    env.IntArg(1, "post");
    env.BoolArg(true, "debug");
    // Metrics that know the film's cadence where grain or stillness hide it from the picture.
    env.BoolArg(true, "cadence");
    IAsifClipPtr metrics = env.InvokeWithClipResult("Telecide");
    env.ClipArg(matched);
    env.ClipArg(metrics);
    // Crop(0, 0, 0, height) keeps the full width and only the top rows, as many as TFM's output
    // has. The returned picture is TFM's, while Telecide stays part of the chain.
    IAsifClipPtr stacked = env.InvokeWithClipResult("StackVertical");
    env.ClipArg(stacked);
    env.IntArg(0);
    env.IntArg(0);
    env.IntArg(0);
    env.IntArg(matched->GetVideoInfo().height);
    return env.InvokeWithClipResult("Crop");
}

void TTFMAndTelecide::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    ReadTFMOutput(Outfile, Header, false);
    // The metrics table is separate from ReadTFMOutput's own table, so TFM's metric columns are
    // never written.
    TFrameTable<TFrameEntry> table(int64_t(FFramecount) + 25);
    forEachTelecideLine(Log, [&](int32_t frame, const std::string& line) {
        // Decision lines are skipped because the matches come only from TFM.
        if (Contains(line, "using")) return;
        if (Contains(line, "matches")) readMetricTriple(line, table[frame].Metrics, 0);
        else if (Contains(line, "vmetrics")) readMetricTriple(line, table[frame].Metrics, 3);
    });
    harv::WriteMetrics(Outfile, table, FFramecount);
    harv::DeleteFileQuietly(FLogPath);
}

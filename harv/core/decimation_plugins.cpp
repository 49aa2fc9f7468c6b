/*
 * Runs the Decimate, TDecimate and SCXvid filters for the collector and turns what they report
 * into project text. Invoke records the clip's frame count and, for TDecimate and SCXvid outside
 * preview, a temporary output path. ProcessLog, called after the run, reads either the captured
 * debug lines (Decimate) or that file. Decimate and TDecimate both write a [DECIMATEMETRICS]
 * section with one integer per frame. SCXvid writes a [SECTIONS] list of the frames its log marks
 * with 'i'.
 */
#include "harv/core/decimation_plugins.h"
#include "harv/core/harv_text.h"
#include "harv/core/plugin_support.h"

#include "common/vshared.h"

#include <cmath>
#include <filesystem>

using harv::TFrameTable;
using vshared::token;

namespace {

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::string cutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void writeDecimateMetrics(TStrings& out, TFrameTable<int32_t>& table, int32_t frameCount)
{
    out.push_back("[DECIMATEMETRICS]");
    for (int32_t f = 0; f < frameCount; ++f) out.push_back(std::to_string(table[f]));
}

} // namespace

// --- Decimate -------------------------------------------------------------------

IAsifClipPtr TDecimate::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    (void)Preview;
    FFramecount = video->GetVideoInfo().num_frames;
    env.ClipArg(video);
    env.IntArg(2, "mode");
    env.IntArg(5, "cycle");
    env.BoolArg(true, "debug");
    return env.InvokeWithClipResult("Decimate");
}

void TDecimate::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    (void)Header;
    // Holds 25 rows beyond the frame count, but only the first FFramecount rows are written out.
    TFrameTable<int32_t> table(int64_t(FFramecount) + 25);
    for (const std::string& line : Log) {
        if (line.rfind("Decimate:", 0) != 0) continue;
        int32_t frame = -1;
        // The frame number is the second token minus its last character, e.g. "7:" gives 7; lines
        // without a non-negative number there are skipped.
        if (!harv::TryStrToInt(harv::WithoutLastChar(token(line, 1)), frame)) frame = -1;
        if (frame < 0) continue;
        const std::string value = token(line, 2);
        int32_t whole = 0;
        // A value that parses as a whole number other than -1 is skipped, so only fractional
        // values and -1 are stored, scaled by 100. For example, "0.125" gives 12.5, which rounds
        // half-even to 12. "-1" gives -100.
        if (harv::TryStrToInt(value, whole) && whole != -1) continue;
        const double metric = harv::RoundHalfEven(harv::StrToFloat(value) * 100);
        // The range check keeps the int32_t conversion defined; a metric outside that range stops
        // the whole read with ERangeError.
        if (metric < -2147483648.0 || metric > 2147483647.0)
            throw ERangeError("Decimate: metric " + value + " of frame " + std::to_string(frame) + " is too large");
        table[frame] = int32_t(metric);
    }
    writeDecimateMetrics(Outfile, table, FFramecount);
}

// --- TDecimate ------------------------------------------------------------------

IAsifClipPtr TTDecimate::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    FFramecount = video->GetVideoInfo().num_frames;
    env.ClipArg(video);
    env.IntArg(1, "mode");
    env.IntArg(5, "cycle");
    if (!Preview) {
        FLogPath = GetTempFile();
        env.CharArg(FLogPath, "Output");
    }
    return env.InvokeWithClipResult("TDecimate");
}

void TTDecimate::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    (void)Log, (void)Header;
    // Unlike Decimate, the table has exactly one row per frame.
    TFrameTable<int32_t> table(FFramecount);
    for (const std::string& line : harv::ReadTextLines(FLogPath)) {
        if (line.empty()) continue;
        int32_t frame = -1;
        if (!harv::TryStrToInt(token(line, 0), frame)) frame = -1;
        if (frame < 0) continue;
        const int32_t metric = harv::StrToInt(token(line, 1));
        // The third column is parsed only as a check; its value is not kept.
        harv::StrToInt(token(line, 2));
        table[frame] = metric;
    }
    writeDecimateMetrics(Outfile, table, FFramecount);
}

// --- SCXvid -----------------------------------------------------------------------

TSCXvid::TSCXvid(const std::string& settings, bool selected) : THarvPlugin(settings, selected) { SetLogCopyPath(settings); }

void TSCXvid::SetLogCopyPath(const std::string& path) { FLogCopyPath = cutUtf8(path, 2048); }

IAsifClipPtr TSCXvid::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    // In preview no log file is requested and the clip passes through untouched.
    if (Preview) return video;
    env.ClipArg(video);
    FLogPath = GetTempFile();
    env.CharArg(FLogPath, "log");
    return env.InvokeWithClipResult("SCXvid");
}

void TSCXvid::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    (void)Log, (void)Header;
    TStrings lines = harv::ReadTextLines(FLogPath);
    Outfile.push_back("[SECTIONS]");
    // Blank and '#' lines are dropped first, so every remaining line has a first character and its
    // index is the frame number. For example, remaining lines starting 'i', 'p', 'i' give "0,0"
    // and "2,0".
    std::erase_if(lines, [](const std::string& line) { return line.empty() || line[0] == '#'; });
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i][0] == 'i') Outfile.push_back(std::to_string(i) + ",0");
    // The copy's error is held rather than thrown at once, so the temporary log is deleted whether
    // or not the copy worked; an existing copy is overwritten.
    std::error_code copyError;
    if (!FLogCopyPath.empty())
        std::filesystem::copy_file(FLogPath, FLogCopyPath, std::filesystem::copy_options::overwrite_existing, copyError);
    harv::DeleteFileQuietly(FLogPath);
    if (copyError)
        throw EHarvPluginException("SCXvid: the log could not be copied to \"" + FLogCopyPath + "\": " +
                                   copyError.message());
}

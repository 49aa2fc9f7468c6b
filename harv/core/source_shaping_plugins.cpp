/*
 * Implements the three shaping kinds. Each constructor parses its comma-separated settings,
 * GetSettings writes them back, and Invoke builds the step by pushing arguments on the script
 * environment and calling a named function. Cutter keeps the frames outside its cuts by trimming
 * pieces and splicing them. It also records the clip's frame count, which ProcessLog later puts in
 * the project header with the cut list. Crop passes its four margins to Crop, and Resize calls the
 * resizer its settings name.
 */
#include "harv/core/source_shaping_plugins.h"
#include "harv/core/harv_text.h"

#include "common/vshared.h"

using vshared::token;

// --- Cutter ---------------------------------------------------------------------

TCutter::TCutter(const std::string& settings, bool selected) : THarvPlugin(settings, selected)
{
    // Settings are start,end pairs, and reading stops at the first pair missing a part: "10,20,30"
    // yields only the cut 10..20.
    for (int i = 0;; i += 2) {
        const std::string start = token(settings, i, ","), end = token(settings, i + 1, ",");
        if (start.empty() || end.empty()) break;
        // StrToInt raises EConvertError for a part that is not a number, so a bad settings text
        // fails the construction.
        Cuts.push_back({harv::StrToInt(start), harv::StrToInt(end)});
    }
    // Cuts are ranges of frames, in order and apart; anything else would
    // make pieces overlap or repeat.
    for (size_t i = 0; i < Cuts.size(); ++i) {
        const TCutRange& cut = Cuts[i];
        const std::string text = std::to_string(cut.FCutStart) + "," + std::to_string(cut.FCutEnd);
        if (cut.FCutStart < 0) throw EHarvPluginException("the cut " + text + " starts before frame 0");
        if (cut.FCutEnd < cut.FCutStart) throw EHarvPluginException("the cut " + text + " ends before it starts");
        if (i > 0 && cut.FCutStart <= Cuts[i - 1].FCutEnd)
            throw EHarvPluginException("the cut " + text + " does not come after the cut " +
                                       std::to_string(Cuts[i - 1].FCutStart) + "," +
                                       std::to_string(Cuts[i - 1].FCutEnd));
    }
}

std::string TCutter::GetSettings() const
{
    std::string text;
    // Written back as the same flat start,end list, so a round trip through the constructor gives
    // the same cuts.
    for (const TCutRange& c : Cuts) text += (text.empty() ? "" : ",") + std::to_string(c.FCutStart) + "," + std::to_string(c.FCutEnd);
    return text;
}

IAsifClipPtr TCutter::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    (void)Preview;
    // Invoke must run before ProcessLog, which reads this count.
    FFramecount = video->GetVideoInfo().num_frames;
    // With no cuts the clip is returned untouched.
    if (Cuts.empty()) return video;
    for (const TCutRange& cut : Cuts)
        if (cut.FCutEnd >= FFramecount)
            throw EHarvPluginException("the cut " + std::to_string(cut.FCutStart) + "," + std::to_string(cut.FCutEnd) +
                                       " goes beyond the last frame of the video (" + std::to_string(FFramecount - 1) +
                                       ")");
    std::vector<IAsifClipPtr> pieces;
    // Frames first..last (last -1: to the end). Touching cuts leave an empty
    // piece, which is skipped; a piece ending on frame 0 is asked for as one
    // frame, since Trim's last 0 means "to the end".
    auto addPiece = [&](int first, int last) {
        if (last != -1 && last < first) return;
        env.ClipArg(video);
        env.IntArg(first);
        // Trim's last argument 0 means "to the end", and a negative value is a frame count. So the
        // piece 0..0 is sent as Trim(0,-1), and the piece 5..end as Trim(5,0).
        env.IntArg(last == -1 ? 0 : last == 0 ? -1 : last);
        pieces.push_back(env.InvokeWithClipResult("Trim"));
    };
    // Example: cuts 10..19 and 20..29 on a 100-frame clip give the pieces 0..9, then 20..19
    // (empty, skipped), then 30..end.
    if (Cuts.front().FCutStart > 0) addPiece(0, Cuts.front().FCutStart - 1);
    for (size_t i = 0; i + 1 < Cuts.size(); ++i) addPiece(Cuts[i].FCutEnd + 1, Cuts[i + 1].FCutStart - 1);
    if (Cuts.back().FCutEnd < FFramecount - 1) addPiece(Cuts.back().FCutEnd + 1, -1);

    // Cuts covering every frame leave no piece.
    if (pieces.empty()) throw EHarvPluginException("Nothing left after cutting");
    // A single piece needs no splice.
    if (pieces.size() == 1) return pieces.front();
    for (const IAsifClipPtr& p : pieces) env.ClipArg(p);
    return env.InvokeWithClipResult("AlignedSplice");
}

void TCutter::ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
{
    (void)Log, (void)Outfile;
    // A header that already has a positive frame count keeps it; otherwise it takes the count seen
    // by Invoke.
    if (Header.FrameCount <= 0) Header.FrameCount = FFramecount;
    Header.CutList = GetSettings();
}

// --- Crop -----------------------------------------------------------------------

TCrop::TCrop(const std::string& settings, bool selected) : THarvPlugin(settings, selected)
{
    // Empty settings keep all four margins at 0.
    if (settings.empty()) return;
    // Settings are read as left,right,top,bottom, the same order GetSettings writes them back.
    Left = harv::StrToInt(token(settings, 0, ","));
    Right = harv::StrToInt(token(settings, 1, ","));
    Top = harv::StrToInt(token(settings, 2, ","));
    Bottom = harv::StrToInt(token(settings, 3, ","));
}

std::string TCrop::GetSettings() const
{
    return std::to_string(Left) + "," + std::to_string(Right) + "," + std::to_string(Top) + "," + std::to_string(Bottom);
}

IAsifClipPtr TCrop::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    (void)Preview;
    env.ClipArg(video);
    env.IntArg(Left);
    env.IntArg(Top);
    // Right and bottom are passed negated, as distances from the right and bottom edges rather
    // than a width and a height.
    env.IntArg(-Right);
    env.IntArg(-Bottom);
    return env.InvokeWithClipResult("Crop");
}

// --- Resize ---------------------------------------------------------------------

TResize::TResize(const std::string& settings, bool selected) : THarvPlugin(settings, selected)
{
    // Empty settings keep 720x480 and "Bicubic".
    if (settings.empty()) return;
    int32_t value = 0;
    // A width or height that does not parse is skipped and keeps its default, unlike Crop, which
    // raises on a bad number.
    if (harv::TryStrToInt(token(settings, 0, ","), value)) Width = value;
    if (harv::TryStrToInt(token(settings, 1, ","), value)) Height = value;
    // A missing third part gives an empty name, which SetResizerName turns into "Bicubic".
    SetResizerName(token(settings, 2, ","));
}

void TResize::SetResizerName(const std::string& name)
{
    // Keeps at most the first 64 bytes.
    std::string cut = name.substr(0, 64);
    // Never end on half a UTF-8 character.
    while (cut.size() < name.size() && !cut.empty() && (static_cast<unsigned char>(name[cut.size()]) & 0xC0) == 0x80)
        cut.pop_back();
    // A name that ends up empty also gives "Bicubic".
    FResizerName = cut.empty() ? "Bicubic" : cut;
}

std::string TResize::GetSettings() const { return std::to_string(Width) + "," + std::to_string(Height) + "," + FResizerName; }

IAsifClipPtr TResize::Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview)
{
    (void)Preview;
    env.ClipArg(video);
    env.IntArg(Width);
    env.IntArg(Height);
    // Calls the name with "Resize" appended, so "Bicubic" calls BicubicResize.
    return env.InvokeWithClipResult(FResizerName + "Resize");
}

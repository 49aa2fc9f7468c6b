#include "common/source_clip.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string lowerExtension(const std::string& fileName)
{
    std::string ext = std::filesystem::path(fileName).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Frames first..last of the source; last = -1 means to the end. A piece
// between touching cuts is empty and skipped; a piece that ends on frame 0 is
// asked for as one frame (Trim's last = 0 would mean "to the end").
void addPiece(std::vector<IAsifClipPtr>& pieces, IAsifScriptEnvironment& env, const IAsifClipPtr& source, int first, int last)
{
    if (last != -1 && last < first) return;
    env.ClipArg(source);
    env.IntArg(first);
    env.IntArg(last == -1 ? 0 : last == 0 ? -1 : last);
    pieces.push_back(env.InvokeWithClipResult("Trim"));
}

} // namespace

IAsifClipPtr InvokeSourceFunction(IAsifScriptEnvironment& env, const std::string& pluginDir, const std::string& fileName,
                                  const TAvisynthFilters& list)
{
    const std::string ext = lowerExtension(fileName);
    std::string function = "FFVideoSource";
    bool load = true;
    if (ext == ".d2v") function = "DGDecode_Mpeg2Source";
    else if (ext == ".dgi") function = "DGSource";
    else if (ext == ".avs") function = "Import", load = false;
    else if (ext == ".avi") function = "AviSource", load = false;
    if (load) LoadFilters(function, pluginDir, env, list);
    env.CharArg(fileName);
    return env.InvokeWithClipResult(function);
}

IAsifClipPtr BuildEditorSourceClip(IAsifScriptEnvironment& env, const std::string& pluginDir, const std::string& fileName,
                                   const std::vector<SourceCut>& cuts, int& actualFrameCount, const TAvisynthFilters& list)
{
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) throw EInitializationFailed("Video file not found.");
    IAsifClipPtr source = InvokeSourceFunction(env, pluginDir, fileName, list);
    const int frames = source->GetVideoInfo().num_frames;
    actualFrameCount = frames;
    if (cuts.empty()) return source;

    std::vector<IAsifClipPtr> pieces;
    if (cuts.front().CutStart > 0) addPiece(pieces, env, source, 0, cuts.front().CutStart - 1);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) addPiece(pieces, env, source, cuts[i].CutEnd + 1, cuts[i + 1].CutStart - 1);
    if (cuts.back().CutEnd < frames - 1) addPiece(pieces, env, source, cuts.back().CutEnd + 1, -1);

    if (pieces.empty()) throw EInitializationFailed("Nothing left after cutting");
    if (pieces.size() == 1) return pieces.front();
    for (const IAsifClipPtr& p : pieces) env.ClipArg(p);
    return env.InvokeWithClipResult("AlignedSplice");
}

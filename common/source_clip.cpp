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

IAsifClipPtr trim(IAsifScriptEnvironment& env, const IAsifClipPtr& source, int first, int last)
{
    env.ClipArg(source);
    env.IntArg(first);
    env.IntArg(last);
    return env.InvokeWithClipResult("Trim");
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
    if (cuts.front().CutStart > 0) pieces.push_back(trim(env, source, 0, cuts.front().CutStart - 1));
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        pieces.push_back(trim(env, source, cuts[i].CutEnd + 1, cuts[i + 1].CutStart - 1));
    if (cuts.back().CutEnd < frames - 1) pieces.push_back(trim(env, source, cuts.back().CutEnd + 1, 0));

    if (pieces.empty()) throw EInitializationFailed("Nothing left after cutting");
    if (pieces.size() == 1) return pieces.front();
    for (const IAsifClipPtr& p : pieces) env.ClipArg(p);
    return env.InvokeWithClipResult("AlignedSplice");
}

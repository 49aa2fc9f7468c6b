/*
 * Opens a video file through the script engine's source function that matches its extension. For
 * the editor, it removes the cut ranges by trimming the pieces between them and splicing those
 * back together. When a source function reports that it cannot open the file, the file is examined
 * with plain system calls, and the reason is added to the error message.
 */
#include "common/source_clip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Why a video file that the source function could not open is unusable, as
// far as the file itself tells.
std::string unusableReason(const std::string& fileName)
{
    // O_NONBLOCK keeps a pipe without a writer from blocking the open.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    char byte = 0;
    // Only regular files are read, and only one byte, to catch a read error that fstat does not
    // show.
    const ssize_t got = stated && S_ISREG(info.st_mode) ? ::read(fd, &byte, 1) : 0;
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    if (!stated) return "its size cannot be read";
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    if (readError) return std::strerror(readError);
    if (info.st_size == 0) return "the file is empty";
    return "no video stream could be read from it (not a video format that can be decoded, or a damaged file)";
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
    try {
        return env.InvokeWithClipResult(function);
    } catch (const EInvokeFailed& error) {
        // The source functions say which file failed, the file says why.
        const std::string message = error.what();
        // Only open failures get a reason added; other invocation errors propagate unchanged.
        if (message.find("can't open") == std::string::npos) throw;
        throw EInvokeFailed(message + "\r\nReason: " + unusableReason(fileName));
    }
}

IAsifClipPtr BuildEditorSourceClip(IAsifScriptEnvironment& env, const std::string& pluginDir, const std::string& fileName,
                                   const std::vector<SourceCut>& cuts, int& actualFrameCount, const TAvisynthFilters& list)
{
    std::error_code ec;
    // With the error_code overload, a failing existence check counts as not found instead of
    // throwing.
    if (!std::filesystem::exists(fileName, ec)) throw EInitializationFailed("Video file not found.");
    IAsifClipPtr source = InvokeSourceFunction(env, pluginDir, fileName, list);
    const int frames = source->GetVideoInfo().num_frames;
    // Set before cutting, so it holds the uncut count even when cutting then throws.
    actualFrameCount = frames;
    if (cuts.empty()) return source;

    std::vector<IAsifClipPtr> pieces;
    // Cuts are expected in ascending order. Example: cuts 0..9 and 20..29 in a 100-frame file give
    // no head piece, the piece 10..19, and the tail 30..-1 (to the end), joined by AlignedSplice.
    if (cuts.front().CutStart > 0) addPiece(pieces, env, source, 0, cuts.front().CutStart - 1);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) addPiece(pieces, env, source, cuts[i].CutEnd + 1, cuts[i + 1].CutStart - 1);
    if (cuts.back().CutEnd < frames - 1) addPiece(pieces, env, source, cuts.back().CutEnd + 1, -1);

    if (pieces.empty()) throw EInitializationFailed("Nothing left after cutting");
    // A single piece needs no splice and is returned as it is.
    if (pieces.size() == 1) return pieces.front();
    for (const IAsifClipPtr& p : pieces) env.ClipArg(p);
    return env.InvokeWithClipResult("AlignedSplice");
}

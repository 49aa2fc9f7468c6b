#include "filters/source/index_cache.h"
#include "core/error.h"
#include "core/files_read.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace asif::ffms {

namespace fs = std::filesystem;

namespace {

uint64_t fnv1a(const std::string& text)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The track the request needs audio from, or -1 when it needs none or the index has none.
int audioTrackOf(FFMS_Index* index, int requested)
{
    if (requested == -2) return -1;
    if (requested >= 0) return requested;
    ErrorInfo err;
    return FFMS_GetFirstTrackOfType(index, FFMS_TYPE_AUDIO, err.get());
}

bool coversRequest(FFMS_Index* index, const IndexRequest& request)
{
    int track = audioTrackOf(index, request.audioTrack);
    if (track < 0 || track >= FFMS_GetNumTracks(index)) return true; // nothing to index; the caller reports it
    FFMS_Track* t = FFMS_GetTrackFromIndex(index, track);
    if (FFMS_GetTrackType(t) != FFMS_TYPE_AUDIO) return true;
    return FFMS_GetNumFrames(t) > 0;
}

// An index file carries its source's modification time as its own: a file
// completed in place (a preallocated download) keeps its size and its first
// and last MiB, which is all the index itself checks, but not its time.
std::optional<timespec> modificationTime(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_mtim;
}

bool sameTime(const std::optional<timespec>& a, const std::optional<timespec>& b)
{
    return a && b && a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

IndexPtr readCachedIndex(const std::string& path, const IndexRequest& request)
{
    if (!sameTime(modificationTime(path), modificationTime(request.source))) return nullptr;
    ErrorInfo err;
    IndexPtr index(FFMS_ReadIndex(path.c_str(), err.get()));
    if (!index) return nullptr; // unreadable or from another version: rebuilt by the caller
    ErrorInfo belongs;
    if (FFMS_IndexBelongsToFile(index.get(), request.source.c_str(), belongs.get()) != 0) return nullptr;
    if (!coversRequest(index.get(), request)) return nullptr;
    noteFileRead(path);
    return index;
}

IndexPtr buildIndex(const IndexRequest& request)
{
    ErrorInfo err;
    FFMS_Indexer* indexer = FFMS_CreateIndexer(request.source.c_str(), err.get());
    if (!indexer)
        throw AsifError(request.function + ": can't open \"" + request.source + "\": " + err.message());
    if (request.audioTrack == -1) {
        FFMS_TrackTypeIndexSettings(indexer, FFMS_TYPE_AUDIO, 1, 0);
    } else if (request.audioTrack >= 0) {
        if (request.audioTrack >= FFMS_GetNumTracksI(indexer)) {
            FFMS_CancelIndexing(indexer);
            throw AsifError(request.function + ": \"" + request.source + "\" has no track " +
                            std::to_string(request.audioTrack));
        }
        FFMS_TrackIndexSettings(indexer, request.audioTrack, 1, 0);
    }
    // Takes ownership of the indexer whether it succeeds or not.
    IndexPtr index(FFMS_DoIndexing2(indexer, FFMS_IEH_IGNORE, err.get()));
    if (!index) throw AsifError(request.function + ": can't index \"" + request.source + "\": " + err.message());
    return index;
}

// Writes under a private name, stamped with the source's time, and renames,
// so that a reader never sees half a file.
bool writeIndexFile(FFMS_Index* index, const std::string& path, const timespec& sourceTime)
{
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Unique per writer: two jobs of one process may index the same file.
    static std::atomic<unsigned> serial{0};
    std::string tmp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    ErrorInfo err;
    const timespec times[2] = {{0, UTIME_OMIT}, sourceTime};
    if (FFMS_WriteIndex(tmp.c_str(), index, err.get()) != 0 || ::utimensat(AT_FDCWD, tmp.c_str(), times, 0) != 0) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    noteFileRead(path); // an output that replaced it would only be indexed over again
    return true;
}

} // namespace

std::string indexPathBeside(const std::string& source) { return source + ".ffindex"; }

std::string indexPathInUserCache(const std::string& source)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.cache";
    } else {
        base = fs::temp_directory_path().string();
    }
    std::error_code ec;
    std::string absolute = fs::absolute(source, ec).lexically_normal().string();
    if (ec) absolute = source;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(absolute)));
    return base + "/velto/" + fs::path(source).filename().string() + "." + hash + ".ffindex";
}

IndexPtr openIndex(const IndexRequest& request)
{
    initialize();
    if (!request.useCache) return buildIndex(request);

    const std::string beside = indexPathBeside(request.source);
    const std::string userCache = indexPathInUserCache(request.source);
    const std::vector<std::string> places =
        request.cacheFile.empty() ? std::vector<std::string>{beside, userCache} : std::vector{request.cacheFile};
    for (const std::string& path : places)
        if (IndexPtr cached = readCachedIndex(path, request)) return cached;

    const std::optional<timespec> before = modificationTime(request.source);
    IndexPtr index = buildIndex(request);
    // A file that changed while it was indexed gets no index file: the next
    // open indexes it again.
    const std::optional<timespec> after = modificationTime(request.source);
    if (!sameTime(before, after)) return index;
    if (!request.cacheFile.empty()) {
        if (!writeIndexFile(index.get(), request.cacheFile, *after))
            throw AsifError(request.function + ": can't write the index file \"" + request.cacheFile + "\"");
        return index;
    }
    // Beside the video when that folder is writable, else in the user's cache folder;
    // without either the index lives only in memory.
    if (!writeIndexFile(index.get(), beside, *after)) writeIndexFile(index.get(), userCache, *after);
    return index;
}

} // namespace asif::ffms

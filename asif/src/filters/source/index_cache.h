#pragma once
#include "filters/source/ffms_support.h"

#include <string>

namespace asif::ffms {

// What a source function needs from an index.
struct IndexRequest {
    std::string function;      // names the caller in error messages
    std::string source;        // the indexed media file
    bool useCache = true;      // read and write an index file
    std::string cacheFile;     // explicit index file; empty = beside the source, else the user's cache folder
    int audioTrack = -2;       // -2 = no audio needed, -1 = the first audio track, else that track
};

// Returns an index of the source: a cached one when it belongs to the file
// (its size, its first and last MiB and its modification time, which the
// index file carries as its own) and covers the request, otherwise a fresh
// one (written to the cache unless the file changed while it was indexed).
// Throws AsifError naming the file when the file cannot be indexed.
IndexPtr openIndex(const IndexRequest& request);

// source + ".ffindex"
std::string indexPathBeside(const std::string& source);
// $XDG_CACHE_HOME/velto/ (default ~/.cache/velto/) + a name unique to the source's absolute path.
std::string indexPathInUserCache(const std::string& source);

} // namespace asif::ffms

// Feeds arbitrary bytes to the collector's parsers of what the filters
// report: Telecide and Decimate debug lines, and the TFM, TDecimate and
// SCXvid (xvid first pass) output files. The first byte picks the parser and
// the frame count; the rest is the log or the file.
#include "harv/core/decimation_plugins.h"
#include "harv/core/field_matching_plugins.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFile()
{
    char pattern[] = "/tmp/harv-log-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    return pattern;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

TStrings linesOf(const uint8_t* data, size_t size)
{
    TStrings lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        char c = char(data[i]);
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = scratchFile();
    if (size < 1) return 0;
    const int which = data[0] % 6;
    const int frames = (data[0] / 6) % 40; // 0..39, small enough to print
    ++data, --size;
    TStrings out;
    THarvProjectHeader header;
    try {
        switch (which) {
        case 0: {
            TTelecide p("", true);
            p.FFramecount = frames;
            p.ProcessLog(linesOf(data, size), out, header);
            break;
        }
        case 1: {
            TDecimate p("", true);
            p.FFramecount = frames;
            p.ProcessLog(linesOf(data, size), out, header);
            break;
        }
        case 2:
        case 3: {
            writeFile(path, data, size);
            TTFM p("", true);
            p.FFramecount = frames;
            p.FLogPath = path;
            p.ReadTFMOutput(out, header, which == 3);
            break;
        }
        case 4: {
            writeFile(path, data, size);
            TTDecimate p("", true);
            p.FFramecount = frames;
            p.FLogPath = path;
            p.ProcessLog({}, out, header);
            break;
        }
        case 5: {
            writeFile(path, data, size);
            TSCXvid p("", true);
            p.FLogPath = path;
            p.ProcessLog({}, out, header);
            break;
        }
        }
    } catch (const std::runtime_error&) {
        // Refused with a message: the collector reports it.
    }
    return 0;
}

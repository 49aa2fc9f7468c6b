/*
 * Decodes file bytes to UTF-8 and reads and writes whole text files with POSIX calls. decodeText
 * strips a UTF-8 byte-order mark or hands UTF-16 to decodeUtf16, then copies valid UTF-8 runs
 * unchanged and maps each invalid byte through Windows-1252. decodeTextMoving first checks the
 * buffer with isPlainUtf8, so a clean file is returned without a copy. readTextFile reads into a
 * growing buffer bounded by maxTextFileBytes and decodes it. writeFile writes and syncs, and
 * removes the file on failure. Line splitting and trimming return views into the caller's text.
 */
#include "common/text_file.h"
#include "common/file_replacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vshared {

namespace {

void appendUtf8(std::string& out, char32_t c)
{
    // Encodes one code point in one to four bytes; for example 0x20AC gives E2 82 AC.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Windows-1252 code points of the bytes 0x80..0x9F; the five undefined bytes
// map to the C1 control of the same value, as Windows does.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t cp1252(unsigned char byte)
{
    // Bytes outside 0x80..0x9F are the same code point in Windows-1252 and Latin-1, so they pass
    // through unchanged.
    if (byte >= 0x80 && byte < 0xA0) return cp1252High[byte - 0x80];
    return byte;
}

// Length of the valid UTF-8 sequence at `p`, or 0 when it is not one.
size_t validUtf8Length(const unsigned char* p, size_t avail)
{
    unsigned char b = p[0];
    size_t length;
    char32_t minimum;
    if (b < 0x80) return 1;
    // C0 and C1 could only start overlong two-byte forms, and F5 and above would exceed U+10FFFF,
    // so those lead bytes are rejected here.
    if (b >= 0xC2 && b <= 0xDF) { length = 2; minimum = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { length = 3; minimum = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { length = 4; minimum = 0x10000; }
    else return 0;
    if (avail < length) return 0;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. E2 82 AC gives 0x2, then 0x82, then 0x20AC, which passes the 0x800 minimum.
    char32_t c = b & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms, code points above U+10FFFF, and surrogates.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

bool isPlainUtf8(std::string_view bytes)
{
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size(), i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= size) {
            uint64_t block;
            // memcpy reads the eight bytes without alignment requirements; the mask tests the high
            // bit of each byte.
            std::memcpy(&block, data + i, 8);
            if (!(block & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        size_t length = validUtf8Length(data + i, size - i);
        if (!length) return false;
        i += length;
    }
    return true;
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> char16_t {
        auto b0 = (unsigned char)bytes[i], b1 = (unsigned char)bytes[i + 1];
        return bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
    };
    size_t count = bytes.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        char16_t u = unit(2 * i);
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x1F600. A high
        // surrogate at the end, or before a unit that is not a low surrogate, falls through.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            char16_t low = unit(2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Unpaired surrogates become U+FFFD.
        if (u >= 0xD800 && u <= 0xDFFF) appendUtf8(out, 0xFFFD);
        else appendUtf8(out, u);
    }
    return out;
}

std::string systemMessage(int error)
{
    return std::strerror(error);
}

} // namespace

std::string decodeText(std::string_view bytes)
{
    // A UTF-8 mark is dropped and decoding goes on; a UTF-16 mark sends the rest to decodeUtf16.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return decodeUtf16(bytes.substr(2), false);
    else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return decodeUtf16(bytes.substr(2), true);

    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    // Fast path: copy runs of valid UTF-8 as they are.
    std::string out;
    out.reserve(size);
    size_t runStart = 0, i = 0;
    while (i < size) {
        if (data[i] < 0x80) { ++i; continue; }
        size_t length = validUtf8Length(data + i, size - i);
        if (length) { i += length; continue; }
        // Flushes the valid run before the bad byte, then encodes that one byte. For "caf"
        // followed by E9, the E9 is a lead byte without its continuation, so it becomes U+00E9,
        // written C3 A9.
        out.append(bytes.data() + runStart, i - runStart);
        appendUtf8(out, cp1252(data[i]));
        runStart = ++i;
    }
    out.append(bytes.data() + runStart, size - runStart);
    return out;
}

std::string decodeTextMoving(std::string&& bytes)
{
    std::string_view view(bytes);
    // UTF-16 marks skip the scan; their first bytes are never valid UTF-8 anyway.
    bool utf16 = view.substr(0, 2) == "\xFF\xFE" || view.substr(0, 2) == "\xFE\xFF";
    if (!utf16 && isPlainUtf8(view)) {
        if (view.substr(0, 3) == "\xEF\xBB\xBF") bytes.erase(0, 3);
        return std::move(bytes);
    }
    // view still points into bytes, which lives until decodeText returns.
    return decodeText(view);
}

std::string readTextFile(const std::string& path)
{
    // Non-blocking, so that opening a pipe does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("Cannot open file \"" + path + "\". " + systemMessage(errno));
    std::string bytes;
    struct stat info {};
    // When fstat fails, st_mode stays 0 and the saved errno is reported. Otherwise a folder
    // reports EISDIR's text, and any other non-regular file gets a fixed sentence.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        throw std::runtime_error("Cannot open file \"" + path + "\". " +
                                 (folder ? systemMessage(EISDIR) : info.st_mode ? "It is not a regular file."
                                                                               : systemMessage(error)));
    }
    const std::string tooLarge = "Cannot read file \"" + path + "\". It is larger than " +
                                 std::to_string(maxTextFileBytes >> 20) + " MiB.";
    if (uint64_t(info.st_size) > maxTextFileBytes) {
        ::close(fd);
        throw std::runtime_error(tooLarge);
    }
    // Read straight into the string; a file that grows meanwhile (or that
    // tells no size, as /proc files) is read on up to the limit.
    size_t used = 0;
    // One byte past the known size lets the read after the last data return 0 without growing the
    // buffer: a 100-byte file gets 101 bytes, reads 100, then gets 0.
    bytes.resize(info.st_size > 0 ? size_t(info.st_size) + 1 : 65536);
    for (;;) {
        if (used == bytes.size()) {
            // The buffer is capped at maxTextFileBytes + 1, so filling it shows that the file is
            // over the limit.
            if (used > maxTextFileBytes) {
                ::close(fd);
                throw std::runtime_error(tooLarge);
            }
            bytes.resize(std::min<size_t>(bytes.size() * 2, maxTextFileBytes + 1));
        }
        ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            throw std::runtime_error("Error reading file \"" + path + "\". " + systemMessage(error));
        }
        if (got == 0) break;
        used += size_t(got);
    }
    bytes.resize(used);
    ::close(fd);
    return decodeTextMoving(std::move(bytes));
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    const char* data = text.data();
    size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (c != '\n' && c != '\r') continue;
        // Empty lines between consecutive breaks are kept: "a\n\nb" gives a, an empty line, and b;
        // a CR LF counts as one break.
        lines.emplace_back(data + start, i - start);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.emplace_back(data + start, size - start);
    return lines;
}

void appendLine(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n", 2);
}

void writeFile(const std::string& path, std::string_view data)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("Cannot create file \"" + path + "\". " + systemMessage(errno));
    size_t done = 0;
    int error = 0;
    while (done < data.size()) {
        ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += size_t(put);
    }
    // EINVAL and EROFS from fsync are not treated as failures.
    if (!error && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    // A close error counts only when no earlier error was recorded.
    if (::close(fd) != 0 && !error) error = errno;
    if (error) {
        ::unlink(path.c_str());
        throw std::runtime_error("Error writing file \"" + path + "\". " + systemMessage(error));
    }
}

void writeFileReplacing(const std::string& path, std::string_view data)
{
    FileReplacement replacement(path);
    replacement.write(data);
    // A non-zero result of commit is reported as a system error number.
    if (int error = replacement.commit()) throw std::runtime_error("Cannot create file \"" + path + "\". " + systemMessage(error));
}

std::string_view trimBlanks(std::string_view text)
{
    // Every byte up to 0x20 counts as blank, so tabs, line ends and other control characters are
    // trimmed too.
    size_t begin = 0, end = text.size();
    while (begin < end && (unsigned char)text[begin] <= ' ') ++begin;
    while (end > begin && (unsigned char)text[end - 1] <= ' ') --end;
    return text.substr(begin, end - begin);
}

} // namespace vshared

/*
 * Sets up FFMS2 once per process and turns its error record into a message: ErrorInfo points the
 * library's record at its own zeroed buffer, and message() trims that text and swaps the
 * standalone word "line" for "row".
 */
#include "filters/source/ffms_support.h"

#include <cctype>
#include <mutex>

namespace asif::ffms {

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FFMS_Init(0, 0);
        FFMS_SetLogLevel(FFMS_LOG_QUIET);
    });
}

// The record's buffer size comes from sizeof(buffer_), so the library writes no more than that,
// and a record it never touched reads as an empty string.
ErrorInfo::ErrorInfo() : buffer_{}, info_{FFMS_ERROR_SUCCESS, FFMS_ERROR_SUCCESS, int(sizeof(buffer_)), buffer_} {}

std::string ErrorInfo::message() const
{
    std::string text(buffer_);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // An empty buffer, or one holding only whitespace, gives a fixed text instead.
    if (text.empty()) text = "unknown error";
    return withoutLineWord(text);
}

std::string withoutLineWord(std::string text)
{
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t pos = text.find("line"); pos != std::string::npos; pos = text.find("line", pos + 1)) {
        bool startsWord = pos == 0 || !isWordChar(text[pos - 1]);
        bool endsWord = pos + 4 >= text.size() || !isWordChar(text[pos + 4]);
        if (startsWord && endsWord) text.replace(pos, 4, "row");
    }
    return text;
}

} // namespace asif::ffms

// Input echoed in messages and errors said in words.
#include "common/vshared.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

TEST(MessageText, EchoedInputIsShortAndPrintable)
{
    struct Case {
        std::string input;
        size_t limit;
        std::string shown;
    };
    // echo writes each byte that is a control character, DEL, or not part of valid UTF-8 as "\x"
    // plus two upper-case hex digits. Valid multi-byte characters pass through whole, and input
    // longer than the limit is cut to that many characters followed by "...". The 10 MiB case
    // shows that a huge input is cut rather than escaped in full.
    const Case cases[] = {
        {"plain", 60, "plain"},
        {"", 60, ""},
        {std::string("a\0b", 3), 60, "a\\x00b"},
        {"tab\there\r\n", 60, "tab\\x09here\\x0D\\x0A"},
        {"\xFF\xFE", 60, "\\xFF\\xFE"},
        {"caf\xC3\xA9", 60, "caf\xC3\xA9"},              // valid UTF-8 stays
        {"\xC3", 60, "\\xC3"},                           // half a character
        {"\xE0\x80\x80", 60, "\\xE0\\x80\\x80"},         // overlong form
        {"\xED\xA0\x80", 60, "\\xED\\xA0\\x80"},         // surrogate
        {"\x7F", 60, "\\x7F"},
        {std::string(10 << 20, 'x'), 60, std::string(60, 'x') + "..."},
        {"abcdef", 3, "abc..."},
    };
    for (const Case& c : cases) EXPECT_EQ(vshared::echo(c.input, c.limit), c.shown) << c.shown;
}

TEST(MessageText, OutOfMemoryIsSaidInWords)
{
    // errorMessage swaps a std::bad_alloc, or "std::bad_alloc" ending another message, for these
    // words while keeping any prefix; other messages pass through unchanged.
    const std::string words = "Out of memory (the input may be damaged or too large for this machine)";
    EXPECT_EQ(vshared::errorMessage(std::bad_alloc()), words);
    EXPECT_EQ(vshared::errorMessage(std::runtime_error("Failed to invoke \"Import\"\r\nstd::bad_alloc")),
              "Failed to invoke \"Import\"\r\n" + words);
    EXPECT_EQ(vshared::errorMessage(std::runtime_error("other")), "other");
}

/*
 * Tests the INI reader and writer and the text helpers beneath them. The reader side covers
 * section and key grammar, strict integer and float parsing, and float formatting. The text side
 * covers decoding of byte-order marks with a Windows-1252 fallback, and line splitting. The writer
 * side covers IniFile's CR LF output and its save to disk.
 */
#include "common/ini.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace vshared;

// A key before any section belongs to no section. Blanks around section names, keys and values are
// trimmed, but inner runs stay. Names match without regard to case, and repeated sections merge
// under the first spelling. A lone CR ends a line. A value is everything after the first "=". The
// first KEY, not the later "key=second", is what readString returns.
TEST(IniGrammar, TrimsIgnoresCommentsAndMergesSections)
{
    auto doc = IniDocument::fromText("before=1\r\n"
                                     "  [ Main ]  \r\n"
                                     "; comment\r\n"
                                     "\r\n"
                                     "\tKey  =  value with  blanks \t\r\n"
                                     "Other=x=y\n"
                                     "[list]\r"
                                     "b\r\n"
                                     "[MAIN]\r\n"
                                     "key=second\r\n"
                                     "Late=2\r\n"
                                     "[LIST]\r\n"
                                     "c\r\n");
    EXPECT_EQ(doc.readString("main", "KEY", "?"), "value with  blanks");
    EXPECT_EQ(doc.readString("Main", "other", "?"), "x=y");
    EXPECT_EQ(doc.readInteger("main", "late", 0), 2);
    EXPECT_FALSE(doc.value("main", "before"));
    EXPECT_EQ(doc.sectionLines("List"), (std::vector<std::string_view>{"b", "c"}));
    EXPECT_TRUE(doc.sectionLines("missing").empty());
    EXPECT_EQ(doc.sectionNames(), (std::vector<std::string>{"Main", "list"}));
}

TEST(IniGrammar, NumbersAndBooleansFallBackWhenIllFormed)
{
    // "$" and "0x" both read hex. "12a", and 2147483648 (one past INT32_MAX), fall back to the
    // default. For booleans, -1 is true and 0 is false; "yes" is not a number, so the default is
    // returned either way. A comma decimal also falls back.
    auto doc = IniDocument::fromText("[s]\nhex=$1F\nhex2=0x10\nneg=-7\nbad=12a\nbig=2147483648\nb1=-1\nb0=0\nbx=yes\nf=0.25\nfbad=0,25\n");
    EXPECT_EQ(doc.readInteger("s", "hex", 0), 31);
    EXPECT_EQ(doc.readInteger("s", "hex2", 0), 16);
    EXPECT_EQ(doc.readInteger("s", "neg", 0), -7);
    EXPECT_EQ(doc.readInteger("s", "bad", 5), 5);
    EXPECT_EQ(doc.readInteger("s", "big", 5), 5);
    EXPECT_TRUE(doc.readBool("s", "b1", false));
    EXPECT_FALSE(doc.readBool("s", "b0", true));
    EXPECT_TRUE(doc.readBool("s", "bx", true));
    EXPECT_FALSE(doc.readBool("s", "bx", false));
    EXPECT_DOUBLE_EQ(doc.readFloat("s", "f", 0), 0.25);
    EXPECT_DOUBLE_EQ(doc.readFloat("s", "fbad", 1.5), 1.5);
}

// parseInteger takes a 32-bit range exactly. Hex is read as a 32-bit pattern, so $FFFFFFFF is -1
// while $100000000 is refused. A leading "-" may precede "$". "+", surrounding blanks, exponents,
// bare prefixes and stray letters all give nullopt.
TEST(IniNumbers, IntegerForms)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0}, {"-0", 0}, {"123", 123}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"$FFFFFFFF", -1}, {"0x7fffffff", INT32_MAX},
        {"$100000000", std::nullopt}, {"-$10", -16}, {"", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt},
        {"+5", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"1e3", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"0x", std::nullopt}, {"12g", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
}

// Overflow to infinity, the words inf and nan, a comma decimal and empty text are all refused.
TEST(IniNumbers, FloatFormsAndFormatting)
{
    EXPECT_EQ(parseFloat("0.5"), 0.5);
    EXPECT_EQ(parseFloat("-1.25e2"), -125.0);
    EXPECT_EQ(parseFloat("1e400"), std::nullopt);
    EXPECT_EQ(parseFloat("inf"), std::nullopt);
    EXPECT_EQ(parseFloat("nan"), std::nullopt);
    EXPECT_EQ(parseFloat("1,5"), std::nullopt);
    EXPECT_EQ(parseFloat(""), std::nullopt);

    struct Case {
        double value;
        const char* text;
    };
    // formatFloat uses up to 15 significant digits and drops trailing zeros. It switches to "E"
    // notation at 1e-6 and at 1e15, but not at 0.00001 or at a 15-digit integer. A float widened
    // to double shows its binary error, as 0.333333343267441 does.
    const Case cases[] = {
        {double(1.0f / 3.0f), "0.333333343267441"},
        {30000.0 / 1001.0, "29.97002997003"},
        {25, "25"},
        {1.2, "1.2"},
        {0, "0"},
        {-0.5, "-0.5"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFloat(c.value), c.text) << c.value;
}

TEST(TextDecoding, ByteOrderMarksUtf8AndWindows1252)
{
    // A UTF-8 mark is stripped. UTF-16 text in either byte order, as marked, is converted to
    // UTF-8.
    EXPECT_EQ(decodeText("\xEF\xBB\xBF" "a\xC3\xA9"), "a\xC3\xA9");
    EXPECT_EQ(decodeText(std::string("\xFF\xFE" "a\0\xE9\0", 6)), "a\xC3\xA9");
    EXPECT_EQ(decodeText(std::string("\xFE\xFF\0a\0\xE9", 6)), "a\xC3\xA9");
    // A surrogate pair and a lone surrogate.
    EXPECT_EQ(decodeText(std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\xD8", 8)), "\xF0\x9F\x98\x80\xEF\xBF\xBD");
    // Invalid UTF-8 bytes are Windows-1252; valid sequences stay.
    EXPECT_EQ(decodeText("caf\xE9 \x80 \xA4 \xC3\xA9"), "caf\xC3\xA9 \xE2\x82\xAC \xC2\xA4 \xC3\xA9");
    // A lead byte with no continuation is not valid UTF-8, so it is read as one Windows-1252
    // character.
    EXPECT_EQ(decodeText("\xC3"), "\xC3\x83");
    EXPECT_EQ(decodeText("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC"); // encoded surrogate is not UTF-8
}

TEST(TextDecoding, LineEnds)
{
    // CR LF, LF and lone CR each end a line. A final line end adds no empty line, but an empty
    // line before it is kept. Empty input gives no lines.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n\r\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_TRUE(splitLines("").empty());
    std::string withNul("x\0y\r\nz", 6);
    auto lines = splitLines(withNul);
    ASSERT_EQ(lines.size(), 2u);
    // A NUL byte does not split a line, so the first line is "x", NUL, "y", three bytes.
    EXPECT_EQ(lines[0].size(), 3u);
}

// Writing an existing key replaces its line in place, with the new key spelling. New keys are
// appended in write order, and a new section follows a blank line. Every section ends with a blank
// line. CR and LF inside a value become blanks, so "a\r\nb" is written as "a  b".
TEST(IniFile, WritesSectionsWithCrLfAndReadsBack)
{
    IniFile file = IniFile::fromText("[MAIN]\r\nSpeed=10\r\nunknown=keep\r\n");
    file.writeInteger("main", "speed", 12);
    file.writeBool("MAIN", "Flag", true);
    file.writeFloat("MAIN", "Penalty", 1.2);
    file.writeString("KEYS", "Move   5 Frames", "97");
    file.writeString("KEYS", "Line", "a\r\nb");
    EXPECT_EQ(file.toText(), "[MAIN]\r\nspeed=12\r\nunknown=keep\r\nFlag=1\r\nPenalty=1.2\r\n\r\n"
                             "[KEYS]\r\nMove   5 Frames=97\r\nLine=a  b\r\n\r\n");
    IniFile again = IniFile::fromText(file.toText());
    EXPECT_EQ(again.readInteger("MAIN", "Speed", 0), 12);
    EXPECT_EQ(again.readString("keys", "move   5 frames", ""), "97");
}

// Loading a missing file gives an empty document rather than an error. Saving writes the whole
// text and leaves no ".tmp" file behind.
TEST(IniFile, MissingFileIsEmptyAndSaveReplacesInOnePiece)
{
    auto dir = std::filesystem::temp_directory_path() / ("ini_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "settings.ini").string();
    IniFile missing = IniFile::load(path);
    EXPECT_FALSE(missing.hasSection("MAIN"));
    missing.writeInteger("MAIN", "A", 1);
    missing.save(path);
    EXPECT_EQ(readTextFile(path), "[MAIN]\r\nA=1\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove_all(dir);
}

TEST(TextFile, ReadFailureCarriesAMessage)
{
    try {
        readTextFile("/nonexistent/folder/file.vpj");
        FAIL();
    } catch (const std::runtime_error& e) {
        // The error text must name the file that could not be read.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/file.vpj"), std::string::npos);
    }
}

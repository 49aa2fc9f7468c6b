/*
 * Reads and writes the editor's project text file, an INI-style document with a header section of
 * keys and list sections of per-frame values and ranges. Reading takes two stages: ReadStage1
 * checks the type and the cut list before the video is opened. ReadStage2 runs once the project's
 * frame table fits the video: it parses every list section into ParsedLists, checks the required
 * sections, and only then fills the Project, freeing it again on any error. Header lines and
 * sections the reader does not know are stored in the project with the known part they followed,
 * and BuildProjectText writes them back at the same places. Saving builds the whole text in memory
 * and hands it to SaveTextSafely, which writes a temporary file and then commits it to the target
 * name.
 */
#include "velto/core/project_file.h"

#include "common/file_replacement.h"
#include "common/text_file.h"
#include "common/vshared.h"
#include "velto/core/errors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {

namespace {

// Name of the header section: every header key is read from it, keepUnknownParts treats it as a
// known section, and the writer's first line "[VELTO V2]" must name the same section.
constexpr std::string_view Header = "VELTO V2";
constexpr std::string_view OldDelimiter = "\xC2\xA4"; // U+00A4 in UTF-8

// ---- number conversion with the error of the list sections ----

int32_t toInteger(std::string_view text)
{
    // Returns the parsed value; otherwise throws EConvertError naming the text, which
    // readSectionLines and rethrowAt then extend with the section and line.
    if (auto value = vshared::parseInteger(text)) return *value;
    throw EConvertError("'" + vshared::echo(text) + "' is not a valid integer value");
}

// Same as toInteger for floating point values; in this file only the SECTIONS time field uses it.
double toFloat(std::string_view text)
{
    if (auto value = vshared::parseFloat(text)) return *value;
    throw EConvertError("'" + vshared::echo(text) + "' is not a valid floating point value");
}

// Rethrows the error being handled with its type and message and where it
// happened: section, line of the file and the line itself.
[[noreturn]] void rethrowAt(const vshared::IniDocument& doc, std::string_view section, std::string_view line)
{
    // Builds the new message: the original text, then the section, the line's number in the
    // document and the line itself in quotes.
    auto where = [&](const std::exception& error) {
        return std::string(error.what()) + " in [" + std::string(section) + "], line " +
               std::to_string(doc.lineNumber(line)) + ": \"" + vshared::echo(line) + "\"";
    };
    // A bare throw rethrows the exception being handled, so rethrowAt may only be called inside a
    // catch block; an exception of any type other than the three below leaves unchanged, with its
    // own message and no place.
    try {
        throw;
    } catch (const ERangeError& error) {
        throw ERangeError(where(error));
    } catch (const EConvertError& error) {
        throw EConvertError(where(error));
    } catch (const EPresetError& error) {
        throw EPresetError(where(error));
    }
}

// Reads every line of a list section with `parse`; errors say where.
template <class Parse>
void readSectionLines(const vshared::IniDocument& doc, std::string_view section, Parse parse)
{
    // Lines are parsed in file order; the first failing line ends reading, and its error goes on
    // with the place added.
    for (std::string_view line : doc.sectionLines(section)) {
        try {
            parse(line);
        } catch (const Exception&) {
            rethrowAt(doc, section, line);
        }
    }
}

// A per-frame section lists every frame of the project: more or fewer lines
// mean a damaged or cut-short file. A missing section is allowed.
void checkFrameSection(const vshared::IniDocument& doc, std::string_view section, size_t frameCount)
{
    if (!doc.hasSection(section)) return;
    const size_t lines = doc.sectionLines(section).size();
    // An existing section must have exactly one line per frame. Example: 1000 frames and 999 lines
    // fail with "[MATCHES] has 999 lines, but the project has 1000 frames."
    if (lines == frameCount) return;
    throw EProjectFileError("The project is damaged: [" + std::string(section) + "] has " + std::to_string(lines) +
                            " lines, but the project has " + std::to_string(frameCount) + " frames.");
}

// Splits at runs of any byte in `delimiters`; empty fields are skipped.
template <size_t N>
size_t splitFields(std::string_view line, std::string_view delimiters, std::array<std::string_view, N>& fields)
{
    auto isDelimiter = [&](char c) {
        for (char d : delimiters)
            if (c == d) return true;
        return false;
    };
    // Runs of delimiters count as one and leading or trailing ones are ignored, so with "," the
    // line "10,,20," gives the two fields "10" and "20"; at most N fields are taken and the rest
    // of the line is dropped.
    size_t count = 0, pos = 0, size = line.size();
    while (count < N) {
        while (pos < size && isDelimiter(line[pos])) ++pos;
        if (pos >= size) break;
        size_t end = pos;
        while (end < size && !isDelimiter(line[end])) ++end;
        fields[count++] = line.substr(pos, end - pos);
        pos = end;
    }
    // Slots past the found count are emptied, so a caller sees each missing field as empty.
    for (size_t i = count; i < N; ++i) fields[i] = {};
    return count;
}

// Field i as an integer; a line without it is too short.
template <size_t N>
int32_t fieldInteger(const std::array<std::string_view, N>& fields, size_t index)
{
    // An empty field means the field was missing, since splitFields never yields an empty field of
    // its own; this check yields "Too few values".
    if (fields[index].empty()) throw EConvertError("Too few values");
    return toInteger(fields[index]);
}

// Splits a preset line as a delimited text: fields separated by `delimiter`,
// blanks outside quotes also separate, a quoted field may hold delimiters and
// doubled quotes stand for one.
std::vector<std::string> splitDelimited(std::string_view line, std::string_view delimiter)
{
    std::vector<std::string> fields;
    size_t p = 0, n = line.size();
    // Every byte up to the space, control characters and line ends included, counts as a blank.
    auto blank = [&](size_t i) { return (unsigned char)line[i] <= ' '; };
    auto atDelimiter = [&](size_t i) { return line.compare(i, delimiter.size(), delimiter) == 0; };
    while (p < n && blank(p)) ++p;
    while (p < n) {
        std::string field;
        if (line[p] == '"') {
            ++p;
            while (p < n) {
                if (line[p] == '"') {
                    if (p + 1 < n && line[p + 1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += line[p++];
            }
        } else {
            size_t start = p;
            while (p < n && !blank(p) && !atDelimiter(p)) ++p;
            field.assign(line.substr(start, p - start));
        }
        fields.push_back(std::move(field));
        while (p < n && blank(p)) ++p;
        if (p < n && atDelimiter(p)) {
            p += delimiter.size();
            // A delimiter at the very end stands for one more, empty, field: "1,2," gives "1", "2"
            // and "".
            if (p >= n) fields.emplace_back();
            while (p < n && blank(p)) ++p;
        }
    }
    return fields;
}

// Count of "¤" outside double quotes: the older preset layout separates its
// fields with it, while a body in quotes may hold the character freely.
int oldDelimitersOutsideQuotes(std::string_view line)
{
    int count = 0;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A doubled quote toggles the state twice, so texts written by quoted() leave it right
        // after them.
        if (line[i] == '"') quoted = !quoted;
        else if (!quoted && line.compare(i, OldDelimiter.size(), OldDelimiter) == 0) ++count;
    }
    return count;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // Searching goes on after the inserted text, so a replacement that contains the searched text
    // cannot loop: "^" to CRLF in "a^^b" gives two CRLF pairs between a and b.
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

bool enclosedInQuotes(const std::string& text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// Text of a single-line value: line ends would split the record into lines.
std::string singleLine(std::string_view text)
{
    // Each CR and LF becomes one blank, so the length stays the same: a CRLF between two words
    // turns into two blanks.
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string quoted(std::string_view text)
{
    // Wraps the text in quotes and doubles the inner ones: ab"c becomes "ab""c", which
    // splitDelimited reads back as ab"c.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

int32_t readIndex(const vshared::IniDocument& doc, std::string_view key, int32_t fallback, int32_t highest)
{
    int32_t value = doc.readInteger(Header, key, fallback);
    // A value outside 0..highest falls back rather than being clamped: ORDER=2 reads as 1,
    // VSETTING=7 as 3.
    return (value < 0 || value > highest) ? fallback : value;
}

int32_t readClamped(const vshared::IniDocument& doc, std::string_view key, int32_t fallback, int32_t low, int32_t high)
{
    // Unlike readIndex, an out-of-range value is pulled to the nearest bound: X1=25000 reads as
    // 20000, XRES=8 as 16.
    return std::clamp(doc.readInteger(Header, key, fallback), low, high);
}

float readBicubic(const vshared::IniDocument& doc, std::string_view key)
{
    constexpr double third = 1.0 / 3.0;
    double value = doc.readFloat(Header, key, third);
    // A value beyond the float range would not fit the float fields, so it falls back to one
    // third, as a missing key does.
    if (value > 3.4e38 || value < -3.4e38) value = third;
    return float(value);
}

// The header keys the writer writes, in its order.
constexpr std::string_view HeaderKeys[] = {
    "SAVEDBY", "LASTVIDEOPATH", "TYPE", "ORDER", "FRAME", "FRAMECOUNT", "MPEG2DECODER", "CUTLIST", "AUDIOFILE",
    "AUDIODELAY", "HASLOOKEDFORAUDIO", "WITHDECIMATION", "DISTANCE", "DECIMATETYPE", "VSETTING", "POSTPATTERN",
    "MATCHPATTERN", "DROPPATTERN", "FREEZEPATTERN", "NOPATTERN", "RESIZER", "POSTPROCESSOR", "POSTTHRESHOLD",
    "SHARPKERNEL", "TWOWAYKERNEL", "XRES", "YRES", "X1", "X2", "Y1", "Y2", "ANAMORPHIC", "CROP", "BICUBIC_B",
    "BICUBIC_C", "PRETELECIDE2", "POSTTELECIDE2", "PREDECIMATE2", "POSTDECIMATE2", "POSTRESIZE2",
    "HASIMPORTEDDEFAULTSETTINGS", "TIMING"};

std::string upper(std::string_view text)
{
    // Only ASCII letters change; this upper-case form is what KeptLines::after holds and what the
    // writer's keptHeaderLines and keptSections compare with.
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Case-insensitive match against HeaderKeys; a key that BuildProjectText writes but HeaderKeys
// lacks would be kept as an unknown line on reading and then written twice on the next save.
bool isHeaderKey(std::string_view key)
{
    return std::any_of(std::begin(HeaderKeys), std::end(HeaderKeys),
                       [&](std::string_view known) { return vshared::equalsIgnoreCase(key, known); });
}

// The sections a project of the type reads (custom lists aside).
std::vector<std::string_view> readSections(bool type1)
{
    // Both types know the header and five list sections; the six field-matching sections are known
    // only for type 1, so a type-0 file's METRICS or MATCHES section is kept and written back as
    // an unknown one.
    std::vector<std::string_view> names{Header, "PRESETS", "FREEZE", "SECTIONS", "DECIMATEMETRICS", "ERROR LOG"};
    if (type1) names.insert(names.end(), {"METRICS", "MATCHES", "ORIGINALMATCHES", "POSTPROCESS", "DECIMATE",
                                          "NODECIMATE"});
    return names;
}

// A project lacking a section that its type and its writer always have is
// damaged or cut short. The editor writes every list section, the
// collector the three match sections of a field-matching project; any
// field-matching project has its matches.
void checkRequiredSections(const vshared::IniDocument& doc, bool type1)
{
    const std::string savedBy = doc.readString(Header, "SAVEDBY", "");
    std::vector<std::string_view> required;
    // A file the editor saved must have each list section the editor writes; a field-matching file
    // from the collector must have its three match sections; any other field-matching file needs
    // only MATCHES, and other type-0 files need none.
    if (savedBy == SavedByText) {
        if (type1) required = {"MATCHES", "ORIGINALMATCHES", "POSTPROCESS", "DECIMATE", "NODECIMATE"};
        required.insert(required.end(), {"PRESETS", "FREEZE", "SECTIONS", "ERROR LOG"});
    } else if (type1) {
        required = {"MATCHES"};
        if (savedBy.starts_with(CollectorSavedByPrefix)) required.insert(required.end(), {"ORIGINALMATCHES", "POSTPROCESS"});
    }
    // Names are joined as "[FREEZE], [SECTIONS]", and the message picks "section" or "sections" by
    // the count.
    std::string missing;
    int count = 0;
    for (std::string_view section : required) {
        if (doc.hasSection(section)) continue;
        missing += std::string(count ? ", [" : "[") + std::string(section) + "]";
        ++count;
    }
    if (count)
        throw EProjectFileError("The project is damaged or cut short: it has no " + missing +
                                (count == 1 ? " section." : " sections."));
}

// Header lines and sections that the reader does not know, each with the
// known key or section before it.
void keepUnknownParts(const vshared::IniDocument& doc, bool type1, size_t customLists, Project& project)
{
    project.UnknownHeaderLines.clear();
    project.UnknownSections.clear();
    std::string after;
    for (std::string_view line : doc.sectionLines(Header)) {
        std::string_view key, value;
        // A header line is known only when it splits as key=value with a key from HeaderKeys;
        // anything else, lines without "=" included, is kept.
        if (vshared::splitKeyValue(line, key, value) && isHeaderKey(key)) {
            after = upper(key);
            continue;
        }
        // Unknown lines in a row after the same known key share one entry, and lines before the
        // first known key get the empty after. Example: A=1, ORDER=1, B=2, C=3 gives the entries
        // ("", A=1) and ("ORDER", B=2 and C=3).
        if (project.UnknownHeaderLines.empty() || project.UnknownHeaderLines.back().after != after)
            project.UnknownHeaderLines.push_back({after, {}, {}});
        project.UnknownHeaderLines.back().lines.emplace_back(line);
    }
    const std::vector<std::string_view> known = readSections(type1);
    auto isKnown = [&](const std::string& name) {
        // Only "Custom List 0" up to the count actually read are known; as ReadCustomLists stops
        // at the first missing number, a "Custom List 5" after a gap at 3 is kept as unknown.
        for (size_t n = 0; n < customLists; ++n)
            if (vshared::equalsIgnoreCase(name, "Custom List " + std::to_string(n))) return true;
        return std::any_of(known.begin(), known.end(),
                           [&](std::string_view k) { return vshared::equalsIgnoreCase(name, k); });
    };
    after.clear();
    // A kept section's after is the last known section before it in file order, upper-cased; one
    // before every known section keeps the empty after, and the writer writes it at the very end
    // through keptSections("*").
    for (const std::string& name : doc.sectionNames()) {
        if (isKnown(name)) {
            after = upper(name);
            continue;
        }
        const auto& lines = doc.sectionLines(name);
        project.UnknownSections.push_back({after, name, std::vector<std::string>(lines.begin(), lines.end())});
    }
}

// Everything of stage 2 parsed from the list sections before the project is touched.
struct ParsedLists {
    // Starts as a copy of the project's table and takes the file's values, so the project's own
    // table stays untouched until applyLists swaps this one in.
    TFrames frames; // the frame table with the file's per-frame values
    // Start, end and replacement of each FREEZE line, in file order.
    std::vector<std::array<int32_t, 3>> freeze;
    std::vector<PresetLine> presets;
    std::vector<std::pair<int32_t, std::string>> log;
    std::vector<std::unique_ptr<TCustomList>> customLists;
    struct Section {
        int32_t start;
        int32_t preset;
        double time;
        bool hasTime;
    };
    std::vector<Section> sections;
    std::vector<std::pair<int32_t, int32_t>> noDecimate; // type 1 only
};

void checkPresetIds(const std::vector<PresetLine>& presets)
{
    // Ids as AddPreset gives them, in file order: a duplicate fails the open.
    bool used[MaxPresets] = {};
    for (const PresetLine& preset : presets) {
        int id = preset.id;
        // Mirrors AddPreset: an id outside 0..255 takes the lowest id not yet used. Example: the
        // ids 300 and then 0 fail, since 300 takes id 0 and the second line repeats it.
        if (id < 0 || id > 255) {
            id = -1;
            for (int candidate = 0; candidate < MaxPresets; ++candidate)
                if (!used[candidate]) {
                    id = candidate;
                    break;
                }
            if (id < 0) continue; // no free slot: skipped with a message when added
        } else if (used[id]) {
            throw EPresetError("Duplicate preset id");
        }
        used[id] = true;
    }
}

// Parses every list section without changing the project; errors carry their section and line,
// except a duplicate preset id, which carries no place.
ParsedLists parseLists(const vshared::IniDocument& doc, const TFrames& currentFrames, bool type1)
{
    ParsedLists lists;
    lists.frames = currentFrames;
    TFrames& frames = lists.frames;
    const size_t frameCount = frames.size();

    // The line counts are checked before any per-frame section is read, because the readers below
    // index frames by line number without bounds checks.
    checkFrameSection(doc, "DECIMATEMETRICS", frameCount);
    if (type1)
        for (std::string_view section : {"METRICS", "MATCHES", "ORIGINALMATCHES"})
            checkFrameSection(doc, section, frameCount);

    // row is the frame that the next line belongs to; it is reset before each per-frame section.
    size_t row = 0;
    readSectionLines(doc, "DECIMATEMETRICS", [&](std::string_view line) { frames[row++].DMetric = toInteger(line); });
    // Each line is start,end,replacement; the ranges are only stored here, and applyLists adds
    // them with force.
    readSectionLines(doc, "FREEZE", [&](std::string_view line) {
        std::array<std::string_view, 3> f;
        splitFields(line, ",", f);
        lists.freeze.push_back({fieldInteger(f, 0), fieldInteger(f, 1), fieldInteger(f, 2)});
    });
    lists.presets = ReadPresetLines(doc);
    checkPresetIds(lists.presets);
    readSectionLines(doc, "ERROR LOG", [&](std::string_view line) {
        // "frame message"; a line without a blank is a frame with an empty message.
        size_t blank = line.find(' ');
        // Only the first blank splits, so "120 Combed frame" gives frame 120 and the message
        // "Combed frame" with its inner blank kept.
        std::string_view number = line.substr(0, blank);
        std::string message = blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
        lists.log.emplace_back(toInteger(number), std::move(message));
    });
    // Custom lists with their ranges; ReadCustomLists adds the place to its own errors.
    lists.customLists = ReadCustomLists(doc, true);
    readSectionLines(doc, "SECTIONS", [&](std::string_view line) {
        std::array<std::string_view, 3> f;
        size_t count = splitFields(line, ",", f);
        // A third field is a stored time; without one, applyLists derives the time from the start
        // frame.
        ParsedLists::Section section{fieldInteger(f, 0), fieldInteger(f, 1), 0, count >= 3};
        if (section.preset < 0 || section.preset > 255) throw ERangeError();
        if (section.hasTime) section.time = toFloat(f[2]);
        lists.sections.push_back(section);
    });
    // Type-0 projects stop here: of the per-frame values they take only DECIMATEMETRICS.
    if (!type1) return lists;

    readSectionLines(doc, "NODECIMATE", [&](std::string_view line) {
        std::array<std::string_view, 2> f;
        // The writer's lines are start^end^0; only the first two fields are taken and the third is
        // dropped.
        splitFields(line, "^", f);
        lists.noDecimate.emplace_back(fieldInteger(f, 0), fieldInteger(f, 1));
    });
    row = 0;
    readSectionLines(doc, "METRICS", [&](std::string_view line) {
        std::array<std::string_view, 6> f;
        // Six numbers split at blanks or tabs: the three MMetric values, then the three VMetric
        // values, in the writer's order; fewer than six fail with "Too few values".
        splitFields(line, " \t", f);
        TFrame& frame = frames[row++];
        for (size_t k = 0; k < 3; ++k) {
            frame.MMetric[k] = fieldInteger(f, k);
            frame.VMetric[k] = fieldInteger(f, k + 3);
        }
    });
    // A letter other than "n", "c", "p" leaves the frame's match as it is.
    row = 0;
    // Read without readSectionLines; row stays in range because checkFrameSection has made the
    // line count equal the frame count, and a missing section leaves every match as it is.
    for (std::string_view line : doc.sectionLines("MATCHES")) {
        int match = MatchFromLetter(line.front());
        if (match >= 0) frames[row].Match = uint8_t(match);
        ++row;
    }
    row = 0;
    for (std::string_view line : doc.sectionLines("ORIGINALMATCHES")) {
        int match = MatchFromLetter(line.front());
        if (match >= 0) frames[row].OriginalMatch = uint8_t(match);
        ++row;
    }
    // Frame numbers not below the frame count are skipped; negative ones fail.
    for (std::string_view section : {"POSTPROCESS", "DECIMATE"}) {
        const bool postProcess = section == std::string_view("POSTPROCESS");
        readSectionLines(doc, section, [&](std::string_view line) {
            int32_t frame = toInteger(line);
            if (frame < 0) throw ERangeError();
            // Example with 1000 frames: 999 sets the flag, 1000 is ignored, -1 fails the open.
            if (size_t(frame) >= frameCount) return;
            if (postProcess) frames[size_t(frame)].PostProcess = true;
            else frames[size_t(frame)].Decimate = true;
        });
    }
    return lists;
}

void applyLists(const vshared::IniDocument& doc, ParsedLists& lists, Project& project, bool type1)
{
    // A frame rate not above 0 is replaced by 30, so a section without a stored time never divides
    // by zero or gets a negative time.
    double fps = project.FFPS > 0 ? project.FFPS : 30;

    // A swap rather than a copy: the parsed table becomes the project's, and lists.frames takes
    // the old one, which goes away with lists.
    project.Frames.swap(lists.frames);
    // force keeps every file range, even invalid or overlapping ones that an ordinary add refuses.
    for (const auto& f : lists.freeze) project.AddFreezeFrame(f[0], f[1], f[2], true);

    // Cleared first so that presets already in the list cannot collide with the file's ids, which
    // AddPreset rejects with EPresetError.
    project.Presets.Clear();
    // Presets without a free id are told once, with their count.
    int withoutSlot = 0;
    for (const PresetLine& preset : lists.presets) {
        // Only a preset that needs a free id while 256 are present is counted, instead of
        // AddPreset showing a box for each. Example: 258 lines with id -1 give 256 presets and one
        // message about 2 presets.
        if ((preset.id < 0 || preset.id >= MaxPresets) && project.GetPresetCount() >= MaxPresets) ++withoutSlot;
        else project.AddPreset(preset.name, preset.id, preset.body);
    }
    if (withoutSlot > 0) {
        const std::string message = "No free slots. Only 256 presets allowed. " + std::to_string(withoutSlot) +
                                    (withoutSlot == 1 ? " preset was" : " presets were") + " not loaded.";
        // Without a prompt the message becomes an exception, which ReadStage2 answers by freeing
        // the project.
        if (!project.Prompt) throw Exception(message);
        project.Prompt->showError(message);
    }
    // Appended in file order, so the log keeps the order in which it was saved.
    for (auto& [frame, message] : lists.log) project.AppendLogMessage(message, frame);
    // A project always ends with at least one preset; the added one has id 0 and an empty body.
    if (project.GetPresetCount() == 0) project.AddPreset("Default", 0, "");

    // These five are read for both project types; a missing key gives -1.
    project.PreTelecide = doc.readInteger(Header, "PRETELECIDE2", -1);
    project.PostTelecide = doc.readInteger(Header, "POSTTELECIDE2", -1);
    project.PreDecimate = doc.readInteger(Header, "PREDECIMATE2", -1);
    project.PostDecimate = doc.readInteger(Header, "POSTDECIMATE2", -1);
    project.PostResize = doc.readInteger(Header, "POSTRESIZE2", -1);

    // Lists are moved into the project in file order, so each keeps its file number.
    for (auto& list : lists.customLists) project.AddCustomList(std::move(list));

    for (const auto& section : lists.sections)
        project.AddSection(section.start, section.preset, section.hasTime ? section.time : section.start / fps);
    // Sections are sorted by start, so section 0 has the lowest one; when it is not frame 0, a
    // section with preset 0 and time 0 is added there, so that every frame lies in a section.
    if (project.GetSectionCount() == 0 || project.GetSection(0)->FStartFrame != 0) project.AddSection(0, 0, 0);

    // The settings below are read only for field-matching projects; type-0 projects keep their
    // current values.
    if (!type1) return;

    project.PostProcessor = readIndex(doc, "POSTPROCESSOR", 0, 9);
    project.PostThreshold = doc.readInteger(Header, "POSTTHRESHOLD", 0);
    project.SharpKernel = doc.readBool(Header, "SHARPKERNEL", true);
    project.TwoWayKernel = doc.readBool(Header, "TWOWAYKERNEL", false);
    // A key that is present but empty keeps the pattern the project already has instead of
    // clearing it.
    auto readPattern = [&](std::string_view key, std::string& pattern, const char* fallback) {
        std::string value = doc.readString(Header, key, fallback);
        if (!value.empty()) pattern = value;
    };
    readPattern("POSTPATTERN", project.PostPattern, "ooooo");
    readPattern("MATCHPATTERN", project.MatchPattern, "ccnnc");
    readPattern("DROPPATTERN", project.DropPattern, "kkkkd");
    readPattern("FREEZEPATTERN", project.FreezePattern, "ooooo");
    project.DecimateType = readIndex(doc, "DECIMATETYPE", 0, 1);
    // With highest 1 only 0 and 1 are accepted; any other value gives 1.
    project.Order = readIndex(doc, "ORDER", 1, 1);
    int32_t distance = doc.readInteger(Header, "DISTANCE", 5);
    // A cycle length below 1 is replaced by 5.
    project.Distance = distance >= 1 ? distance : 5;
    project.VSetting = readIndex(doc, "VSETTING", 3, 4);
    project.WithDecimation = doc.readBool(Header, "WITHDECIMATION", true);
    project.AskOnTryPattern = doc.readBool(Header, "NOPATTERN", true);
    // Only "exact", in any letter case, turns timing-exact output on; a missing or other value
    // turns it off.
    project.ExactTiming = vshared::equalsIgnoreCase(doc.readString(Header, "TIMING", ""), "exact");

    // RestoreNoDecimate appends the ranges exactly as listed; this runs after Distance and the
    // decimation settings have been set.
    for (const auto& [start, end] : lists.noDecimate) project.RestoreNoDecimate(start, end);
}

// ---- writing helpers ----

// Kept sections named like the custom lists being written ("Custom List 2"
// kept after a gap, when two lists are written now) move to numbers above
// every list, so that no two sections share a name.
void renumberKeptCustomLists(std::vector<std::string>& names, size_t written)
{
    constexpr std::string_view prefix = "custom list ";
    auto numberOf = [&](const std::string& name) -> std::optional<size_t> {
        // A name must be longer than the prefix and start with it in any letter case; a negative
        // or non-numeric tail does not count.
        if (name.size() <= prefix.size() || !vshared::equalsIgnoreCase(name.substr(0, prefix.size()), prefix))
            return std::nullopt;
        auto value = vshared::parseInteger(name.substr(prefix.size()));
        if (!value || *value < 0) return std::nullopt;
        return size_t(*value);
    };
    // next starts at the written count and rises above every kept custom-list number. Example: 4
    // lists written, kept "Custom List 3" and "Custom List 6": next becomes 7, "Custom List 3"
    // turns into "Custom List 7", and "Custom List 6" stays.
    size_t next = written;
    for (const std::string& name : names)
        if (auto n = numberOf(name)) next = std::max(next, *n + 1);
    for (std::string& name : names)
        if (auto n = numberOf(name); n && *n < written) name = "Custom List " + std::to_string(next++);
}

void appendNumber(std::string& out, int64_t value)
{
    // 24 bytes hold any int64 in decimal with its sign, so to_chars cannot run out of room.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(result.ptr - buffer));
}

void appendKey(std::string& out, std::string_view key, std::string_view value)
{
    out.append(key);
    out += '=';
    // The value is made single-line, so a line end in it cannot start a new key in the file.
    out.append(singleLine(value));
    out.append("\r\n");
}

void appendKey(std::string& out, std::string_view key, int64_t value)
{
    out.append(key);
    out += '=';
    appendNumber(out, value);
    out.append("\r\n");
}

void appendBoolKey(std::string& out, std::string_view key, bool value)
{
    // True is written as -1, false as 0.
    appendKey(out, key, value ? "-1" : "0");
}

} // namespace

// ---- stage 1 and the shared pieces ----

TCutRanges ParseCutList(std::string_view text)
{
    // Fields are comma-separated, trimmed of blanks, with empty ones dropped, then taken in pairs
    // of start and end. Example: " 10, 20,,30,40,50" gives the cuts 10..20 and 30..40, and the
    // lone 50 is dropped.
    TCutRanges cuts;
    std::vector<std::string_view> fields;
    size_t pos = 0;
    // The loop runs once more after the last comma, so the text after it, or the whole text
    // without commas, is taken too; an empty text gives no cuts.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view field = vshared::trimBlanks(text.substr(pos, comma - pos));
        if (!field.empty()) fields.push_back(field);
        pos = comma + 1;
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        auto start = vshared::parseInteger(fields[i]);
        auto end = vshared::parseInteger(fields[i + 1]);
        // The first pair that is not two integers ends the list; pairs after it are dropped even
        // when valid.
        if (!start || !end) break;
        cuts.push_back({*start, *end});
    }
    return cuts;
}

std::string FormatCutList(const TCutRanges& cuts)
{
    std::string text;
    for (const TCutRange& cut : cuts) {
        appendNumber(text, cut.CutStart);
        text += ',';
        appendNumber(text, cut.CutEnd);
        text += ',';
    }
    // Drops the trailing comma: two cuts give "10,20,30,40", no cuts an empty text.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string EncodePresetBody(const std::string& body)
{
    // Quotes the body, drops each "^" since "^" stands for a line end in the file, then turns each
    // CR, LF or CRLF into one "^". Example: a, CRLF, b"c becomes "a^b""c"; ReadPresetLines reads
    // it back with CRLF, so a lone CR or LF comes back as CRLF.
    std::string text = quoted(body);
    text.erase(std::remove(text.begin(), text.end(), '^'), text.end());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '^';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += '^';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<PresetLine> ReadPresetLines(const vshared::IniDocument& document)
{
    std::vector<PresetLine> presets;
    bool oldLayout = false;
    for (std::string_view line : document.sectionLines("PRESETS")) {
        // The first line with three or more old delimiters outside quotes switches to the older
        // layout, and it stays for every later line of the section.
        if (!oldLayout && oldDelimitersOutsideQuotes(line) >= 3) oldLayout = true;
        std::vector<std::string> fields = splitDelimited(line, oldLayout ? OldDelimiter : std::string_view(","));
        // Missing fields read as empty, so a short line gives an empty name or body rather than an
        // index error; the id field must still be an integer.
        fields.resize(std::max<size_t>(fields.size(), 4));
        PresetLine preset;
        try {
            preset.id = toInteger(fields[0]);
        } catch (const Exception&) {
            rethrowAt(document, "PRESETS", line);
        }
        // Field 2 is the name and field 3 the body, whose "^" marks turn back into CRLF.
        preset.name = fields[2];
        preset.body = replaceAll(fields[3], "^", "\r\n");
        // The older layout may carry its texts in quotes once more.
        if (oldLayout) {
            if (enclosedInQuotes(preset.name)) preset.name = vshared::dequote(preset.name);
            if (enclosedInQuotes(preset.body)) preset.body = vshared::dequote(preset.body);
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

std::vector<std::unique_ptr<TCustomList>> ReadCustomLists(const vshared::IniDocument& document, bool withRanges)
{
    std::vector<std::unique_ptr<TCustomList>> lists;
    // Lists are numbered from 0 and read until the first missing number; lists after a gap stay in
    // the document, and keepUnknownParts keeps them as unknown sections.
    for (int n = 0;; ++n) {
        std::string name = "Custom List " + std::to_string(n);
        if (!document.hasSection(name)) break;
        const auto& lines = document.sectionLines(name);
        // Missing lines read as empty, so only the method line has to be present, as an integer.
        auto line = [&](size_t i) { return i < lines.size() ? std::string(lines[i]) : std::string(); };
        auto list = std::make_unique<TCustomList>(vshared::dequote(line(0)));
        list->FProcessing = vshared::dequote(line(1));
        list->FOutput = vshared::dequote(line(2));
        try {
            int32_t method = toInteger(line(3));
            if (method < 0 || method > 255) throw ERangeError();
            list->FOutputMethod = uint8_t(method);
        } catch (const Exception&) {
            rethrowAt(document, name, lines.size() > 3 ? lines[3] : std::string_view());
        }
        // Lines from 4 on are start,end ranges, read only when withRanges is set.
        for (size_t i = 4; withRanges && i < lines.size(); ++i) {
            try {
                std::array<std::string_view, 2> f;
                splitFields(lines[i], ",", f);
                list->Add(fieldInteger(f, 0), fieldInteger(f, 1));
            } catch (const Exception&) {
                rethrowAt(document, name, lines[i]);
            }
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

void ReadCommonSettings(const vshared::IniDocument& doc, Project& project)
{
    // Settings read for both project types; Resizer falls back to 1 when missing or outside 0..6.
    project.FAudioDelay = doc.readInteger(Header, "AUDIODELAY", 0);
    project.Resizer = readIndex(doc, "RESIZER", 1, 6);
    project.BicubicB = readBicubic(doc, "BICUBIC_B");
    project.BicubicC = readBicubic(doc, "BICUBIC_C");
    project.Crop = doc.readBool(Header, "CROP", true);
    project.ResizeWidth = readClamped(doc, "XRES", 640, 16, 4096);
    project.ResizeHeight = readClamped(doc, "YRES", 480, 16, 4096);
    project.CropLeft = readClamped(doc, "X1", 0, 0, 20000);
    project.CropRight = readClamped(doc, "X2", 0, 0, 20000);
    project.CropTop = readClamped(doc, "Y1", 0, 0, 20000);
    project.CropBottom = readClamped(doc, "Y2", 0, 0, 20000);
    project.Anamorphic = doc.readBool(Header, "ANAMORPHIC", false);
    // Resize is not read from the file: it is the opposite of Anamorphic.
    project.Resize = !project.Anamorphic;
}

// ---- reader ----

ProjectFileReader::ProjectFileReader(const std::string& fileName)
{
    // A runtime_error while loading the document reaches the caller as EProjectFileError.
    try {
        document_ = vshared::IniDocument::fromFile(fileName);
    } catch (const std::runtime_error& error) {
        throw EProjectFileError(error.what());
    }
}

ProjectFileReader::ProjectFileReader(vshared::IniDocument document) : document_(std::move(document)) {}

void CheckCutList(const TCutRanges& cuts)
{
    // Each cut needs a start of at least 0 and an end not before its start, and must start after
    // the previous cut's end. Example: 10,20 then 20,30 fails since 20 is not after 20; 10,20 then
    // 21,30 passes.
    auto text = [](const TCutRange& cut) { return std::to_string(cut.CutStart) + "," + std::to_string(cut.CutEnd); };
    for (size_t i = 0; i < cuts.size(); ++i) {
        if (cuts[i].CutStart < 0 || cuts[i].CutEnd < cuts[i].CutStart)
            throw EProjectFileError("The project's cut list is damaged: the cut " + text(cuts[i]) +
                                    (cuts[i].CutStart < 0 ? " starts before frame 0." : " ends before it starts."));
        if (i > 0 && cuts[i].CutStart <= cuts[i - 1].CutEnd)
            throw EProjectFileError("The project's cut list is damaged: the cut " + text(cuts[i]) +
                                    " does not come after the cut " + text(cuts[i - 1]) + ".");
    }
}

ProjectStage1 ProjectFileReader::ReadStage1() const
{
    // A file that is no project is told before its video is looked for.
    const int32_t type = document_.readInteger(Header, "TYPE", 255);
    // A missing TYPE reads as 255 and fails here, like any value other than 0 and 1.
    if (type != 0 && type != 1)
        throw EProjectFileError("Unknown project type. Try an older version if you want to convert a v1 project.");
    ProjectStage1 stage;
    // The cut list is parsed and checked here, so a damaged one fails before the video is opened.
    stage.cuts = ParseCutList(document_.readString(Header, "CUTLIST", ""));
    CheckCutList(stage.cuts);
    stage.lastVideoPath = document_.readString(Header, "LASTVIDEOPATH", "");
    return stage;
}

ProjectStage2Result ProjectFileReader::ReadStage2(Project& project) const
{
    const vshared::IniDocument& doc = document_;
    // Expects the project to hold the frame table and FActualFramecount of the opened video; the
    // project does not change until the lists are parsed and the required sections checked, and
    // any later error frees the whole project.
    try {
        int32_t type = doc.readInteger(Header, "TYPE", 255);
        // A file the editor wrote always has its type: without it, the file was cut inside its header.
        if (!doc.value(Header, "TYPE") && doc.readString(Header, "SAVEDBY", "") == SavedByText)
            throw EProjectFileError("The project is damaged or cut short: its header ends before TYPE.");
        if (type != 0 && type != 1)
            throw EProjectFileError("Unknown project type. Try an older version if you want to convert a v1 project.");
        // A missing FRAMECOUNT defaults to the video's count and so passes; a present one must
        // equal it.
        const int32_t fileFrameCount = doc.readInteger(Header, "FRAMECOUNT", project.FActualFramecount);
        if (fileFrameCount < 0 || fileFrameCount != project.FActualFramecount)
            throw EProjectFileError("Video source and project framecount doesn't match. Corrupt project or video? "
                                    "(project: " + std::to_string(fileFrameCount) + " frames, video: " +
                                    std::to_string(project.FActualFramecount) + " frames)");
        const bool type1 = type == 1;
        ParsedLists lists = parseLists(doc, project.Frames, type1);
        // Checked after parsing, so a malformed line is reported before a missing section.
        checkRequiredSections(doc, type1);

        // From here on the project changes.
        project.OpenMode = uint8_t(type);
        ReadCommonSettings(doc, project);
        project.FAudioFile = doc.readString(Header, "AUDIOFILE", "");
        // Clamped to the frame range; with no frames LastFrame is -1, and the max keeps the upper
        // bound at 0 so that clamp's bounds stay in order.
        project.CurrentFrame = std::clamp(doc.readInteger(Header, "FRAME", 0), 0, std::max(project.LastFrame(), 0));
        // The number of custom lists read tells keepUnknownParts which "Custom List n" sections
        // are known.
        const size_t customLists = lists.customLists.size();
        applyLists(doc, lists, project, type1);
        project.Mpeg2Decoder = doc.readString(Header, "MPEG2DECODER", "DGDecode");
        // Runs after applyLists and replaces any kept parts of an earlier project.
        keepUnknownParts(doc, type1, customLists, project);

        ProjectStage2Result result;
        result.hasImportedDefaultSettings = doc.readBool(Header, "HASIMPORTEDDEFAULTSETTINGS", false);
        result.hasLookedForAudio = doc.readBool(Header, "HASLOOKEDFORAUDIO", false);
        return result;
    } catch (...) {
        // Any failure closes the project entirely, so no half-read project stays open; the error
        // then goes on unchanged.
        project.FreeProject();
        throw;
    }
}

// ---- writer ----

std::string BuildProjectText(const Project& project)
{
    const TFrames& frames = project.Frames;
    std::string out;
    // A rough size guess: about 48 bytes per frame for the per-frame sections plus room for the
    // rest.
    out.reserve(frames.size() * 48 + 4096);

    // Lines and sections kept from the file go back after what they followed.
    auto keptHeaderLines = [&](std::string_view after) {
        // Writes the kept header lines whose after equals the key just written, in their stored
        // order.
        for (const Project::KeptLines& kept : project.UnknownHeaderLines)
            if (kept.after == after)
                for (const std::string& line : kept.lines) vshared::appendLine(out, singleLine(line));
    };
    std::vector<std::string> keptNames;
    for (const Project::KeptLines& kept : project.UnknownSections) keptNames.push_back(kept.name);
    // Renaming works on a copy of the names, so the project keeps the names as read.
    renumberKeptCustomLists(keptNames, size_t(project.CustomLists.Count()));
    std::vector<bool> keptWritten(keptNames.size(), false);
    auto keptSections = [&](std::string_view after) {
        for (size_t i = 0; i < keptNames.size(); ++i) {
            // "*" takes every section not yet written, any other name only the sections that
            // followed it; keptWritten makes sure each kept section is written once.
            if (keptWritten[i] || (after != "*" && project.UnknownSections[i].after != after)) continue;
            keptWritten[i] = true;
            // Adds a blank line unless the text already ends with one, so a kept section stays
            // apart from the one before it.
            if (!out.ends_with("\r\n\r\n")) vshared::appendLine(out, "");
            vshared::appendLine(out, "[" + singleLine(keptNames[i]) + "]");
            for (const std::string& line : project.UnknownSections[i].lines) vshared::appendLine(out, singleLine(line));
            vshared::appendLine(out, "");
        }
    };

    vshared::appendLine(out, "[VELTO V2]");
    // Kept header lines from before the first known key go right below the header line.
    keptHeaderLines("");
    // Each helper writes its key and then the kept lines that followed that key, so unknown lines
    // come back in place.
    auto key = [&](std::string_view name, std::string_view value) {
        appendKey(out, name, value);
        keptHeaderLines(name);
    };
    auto number = [&](std::string_view name, int64_t value) {
        appendKey(out, name, value);
        keptHeaderLines(name);
    };
    auto flag = [&](std::string_view name, bool value) {
        appendBoolKey(out, name, value);
        keptHeaderLines(name);
    };
    key("SAVEDBY", SavedByText);
    key("LASTVIDEOPATH", project.SourceFile);
    number("TYPE", project.OpenMode);
    number("ORDER", project.Order);
    number("FRAME", project.CurrentFrame);
    number("FRAMECOUNT", project.FActualFramecount);
    key("MPEG2DECODER", project.Mpeg2Decoder);
    key("CUTLIST", FormatCutList(project.FCuts));
    key("AUDIOFILE", project.FAudioFile);
    number("AUDIODELAY", project.FAudioDelay);
    // Always written as "1", whatever the project holds; the same holds for
    // HASIMPORTEDDEFAULTSETTINGS below.
    key("HASLOOKEDFORAUDIO", "1");
    flag("WITHDECIMATION", project.WithDecimation);
    number("DISTANCE", project.Distance);
    number("DECIMATETYPE", project.DecimateType);
    number("VSETTING", project.VSetting);
    key("POSTPATTERN", project.PostPattern);
    key("MATCHPATTERN", project.MatchPattern);
    key("DROPPATTERN", project.DropPattern);
    key("FREEZEPATTERN", project.FreezePattern);
    flag("NOPATTERN", project.AskOnTryPattern);
    number("RESIZER", project.Resizer);
    number("POSTPROCESSOR", project.PostProcessor);
    number("POSTTHRESHOLD", project.PostThreshold);
    flag("SHARPKERNEL", project.SharpKernel);
    flag("TWOWAYKERNEL", project.TwoWayKernel);
    number("XRES", project.ResizeWidth);
    number("YRES", project.ResizeHeight);
    number("X1", project.CropLeft);
    number("X2", project.CropRight);
    number("Y1", project.CropTop);
    number("Y2", project.CropBottom);
    flag("ANAMORPHIC", project.Anamorphic);
    flag("CROP", project.Crop);
    key("BICUBIC_B", vshared::formatFloat(double(project.BicubicB)));
    key("BICUBIC_C", vshared::formatFloat(double(project.BicubicC)));
    number("PRETELECIDE2", project.PreTelecide);
    number("POSTTELECIDE2", project.PostTelecide);
    number("PREDECIMATE2", project.PreDecimate);
    number("POSTDECIMATE2", project.PostDecimate);
    number("POSTRESIZE2", project.PostResize);
    key("HASIMPORTEDDEFAULTSETTINGS", "1");
    // Written only in the timing-exact mode, so that other projects keep their form.
    if (project.ExactTiming && project.OpenMode == ProjectTypeFieldMatching) key("TIMING", "exact");
    vshared::appendLine(out, "");
    // Kept sections that followed the header.
    keptSections("VELTO V2");

    vshared::appendLine(out, "[PRESETS]");
    // Each line is id, PresetColorValue, quoted name, encoded body; both texts sit in quotes, so
    // any old-layout delimiter in them stays inside quotes and ReadPresetLines keeps the comma
    // layout.
    for (const auto& item : project.Presets) {
        appendNumber(out, item.object->FId);
        out += ',';
        appendNumber(out, PresetColorValue);
        out += ',';
        // Quotes in a name are doubled so that the name cannot swallow the body.
        out += quoted(singleLine(item.text));
        out += ',';
        out += EncodePresetBody(item.object->FChain);
        out += "\r\n";
    }
    vshared::appendLine(out, "");
    keptSections("PRESETS");

    if (project.OpenMode == ProjectTypeFieldMatching) {
        // METRICS is written only when some frame has a non-zero metric; the reader accepts the
        // missing section and leaves the metrics as the frame table has them.
        bool metricsDue = std::any_of(frames.begin(), frames.end(), [](const TFrame& f) {
            return f.MMetric[0] || f.MMetric[1] || f.MMetric[2] || f.VMetric[0] || f.VMetric[1] || f.VMetric[2];
        });
        if (metricsDue) {
            vshared::appendLine(out, "[METRICS]");
            for (const TFrame& f : frames) {
                for (int k = 0; k < 3; ++k) {
                    appendNumber(out, f.MMetric[k]);
                    out += ' ';
                }
                appendNumber(out, f.VMetric[0]);
                out += ' ';
                appendNumber(out, f.VMetric[1]);
                out += ' ';
                appendNumber(out, f.VMetric[2]);
                out += "\r\n";
            }
        }
        // The blank line and the kept sections after METRICS come even when METRICS itself is left
        // out.
        vshared::appendLine(out, "");
        keptSections("METRICS");
        vshared::appendLine(out, "[MATCHES]");
        for (const TFrame& f : frames) {
            // One match letter per frame in frame order, so the line count equals the frame count
            // that the reader checks.
            out += MatchLetter(f.Match);
            out += "\r\n";
        }
        vshared::appendLine(out, "");
        keptSections("MATCHES");
        vshared::appendLine(out, "[ORIGINALMATCHES]");
        for (const TFrame& f : frames) {
            out += MatchLetter(f.OriginalMatch);
            out += "\r\n";
        }
        vshared::appendLine(out, "");
        keptSections("ORIGINALMATCHES");
        vshared::appendLine(out, "[POSTPROCESS]");
        // Only the numbers of flagged frames are listed, ascending.
        for (size_t i = 0; i < frames.size(); ++i) {
            if (!frames[i].PostProcess) continue;
            appendNumber(out, int64_t(i));
            out += "\r\n";
        }
        vshared::appendLine(out, "");
        keptSections("POSTPROCESS");
        vshared::appendLine(out, "[DECIMATE]");
        for (size_t i = 0; i < frames.size(); ++i) {
            if (!frames[i].Decimate) continue;
            appendNumber(out, int64_t(i));
            out += "\r\n";
        }
        vshared::appendLine(out, "");
        keptSections("DECIMATE");
        vshared::appendLine(out, "[NODECIMATE]");
        for (const auto& item : project.NoDecimate) {
            appendNumber(out, item.object->FStartFrame);
            out += '^';
            appendNumber(out, item.object->FEndFrame);
            // The third field is always 0; the reader drops it.
            out += "^0\r\n";
        }
        vshared::appendLine(out, "");
        keptSections("NODECIMATE");
    }

    vshared::appendLine(out, "[FREEZE]");
    for (const auto& item : project.Freeze) {
        appendNumber(out, item.object->FStartFrame);
        out += ',';
        appendNumber(out, item.object->FEndFrame);
        out += ',';
        appendNumber(out, item.object->FFrom);
        out += "\r\n";
    }
    vshared::appendLine(out, "");
    keptSections("FREEZE");
    vshared::appendLine(out, "[SECTIONS]");
    // Only start and preset are written; on reading, a line without a time gets start / FFPS.
    for (const auto& item : project.Sections) {
        appendNumber(out, item.object->FStartFrame);
        out += ',';
        appendNumber(out, item.object->FPreset);
        out += "\r\n";
    }
    vshared::appendLine(out, "");
    keptSections("SECTIONS");

    // DECIMATEMETRICS is written only when some frame has a non-zero value, with the blank line
    // before it; when it is left out, its kept sections come at the end through keptSections("*").
    if (std::any_of(frames.begin(), frames.end(), [](const TFrame& f) { return f.DMetric != 0; })) {
        vshared::appendLine(out, "");
        vshared::appendLine(out, "[DECIMATEMETRICS]");
        for (const TFrame& f : frames) {
            appendNumber(out, f.DMetric);
            out += "\r\n";
        }
        keptSections("DECIMATEMETRICS");
    }

    // Lists are numbered by position, giving the consecutive numbers ReadCustomLists expects; kept
    // custom-list sections were renumbered above these.
    for (int n = 0; n < project.CustomLists.Count(); ++n) {
        const TCustomList& list = project.CustomLists[n];
        vshared::appendLine(out, "");
        vshared::appendLine(out, "[Custom List " + std::to_string(n) + "]");
        vshared::appendLine(out, quoted(singleLine(list.FName)));
        vshared::appendLine(out, quoted(singleLine(list.FProcessing)));
        vshared::appendLine(out, quoted(singleLine(list.FOutput)));
        appendNumber(out, list.FOutputMethod);
        out += "\r\n";
        for (int i = 0; i < list.Count(); ++i) {
            appendNumber(out, list.GetItem(i)->FStartFrame);
            out += ',';
            appendNumber(out, list.GetItem(i)->FEndFrame);
            out += "\r\n";
        }
        keptSections("CUSTOM LIST " + std::to_string(n));
    }

    vshared::appendLine(out, "");
    vshared::appendLine(out, "[ERROR LOG]");
    // Each entry as frame, blank, message on one line in list order, the form the reader splits at
    // the first blank.
    for (const auto& item : project.ErrorLog) {
        appendNumber(out, *item.object);
        out += ' ';
        out += singleLine(item.text);
        out += "\r\n";
    }
    keptSections("ERROR LOG");
    keptSections("*"); // after sections that are not written this time
    return out;
}

void SaveTextSafely(const std::string& text, const std::string& fileName)
{
    // An empty name is refused before any file is touched.
    if (fileName.empty()) throw EProjectFileError("No filename given to save to");
    try {
        // The text goes to the replacement's temporary file; commit below puts it at the target
        // name, a non-zero result being a failure.
        vshared::FileReplacement replacement(fileName);
        replacement.write(text);
        // A target marked read-only (no owner write permission) or a folder
        // in its place counts as a target that cannot be deleted; the
        // complete temporary file stays for the user.
        struct stat target {};
        if (::stat(replacement.target().c_str(), &target) == 0 &&
            (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR))) {
            replacement.keep();
            throw EProjectFileError("Failed to delete target file when saving, \"" + replacement.temporary() +
                                    "\" not renamed properly. You should still be able to get your current project "
                                    "from there.");
        }
        if (replacement.commit() != 0)
            throw EProjectFileError("Failed to rename temporary saved file \"" + replacement.temporary() + "\"");
    } catch (const EProjectFileError&) {
        // The function's own errors pass through as they are; other runtime errors from the
        // replacement become EProjectFileError.
        throw;
    } catch (const std::runtime_error& error) {
        throw EProjectFileError(error.what());
    }
}

void SaveProject(const Project& project, const std::string& fileName)
{
    // The whole text is built in memory first, so nothing is written when building fails.
    SaveTextSafely(BuildProjectText(project), fileName);
}

} // namespace velto

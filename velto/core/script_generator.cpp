/*
 * Builds the script text of a project: the full script, the preview, the small script and the
 * audio script, plus checks that refuse projects the script could not express. MakeOverrideList
 * produces the main body as text entries in a fixed order: preset functions, source and cuts,
 * field matching, sections, freeze frames, decimation, then crop and resize, with preset calls and
 * custom-list lines at their placements. Long splices are broken into grouped variables by
 * spliceLines. withPrologue computes a plugin-loading prologue from the finished text and puts it
 * first. SaveAvs runs CheckProjectForScript before writing; SaveSmallAvs and SaveAudioAvs write
 * without it.
 */
#include "velto/core/script_generator.h"

#include "common/ini.h"
#include "common/vshared.h"
#include "velto/core/errors.h"
#include "velto/core/exact_timing.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

namespace velto {

// Indexed by the post-processor choice 0..9, in the same order as PostProcessorChoice.
const char* const PostProcessorNames[10] = {"Blend",      "Interpolate", "Sangnom", "KernelDeint", "LeakKDeint",
                                            "TDeint",     "NNEDI",       "NNEDI2",  "NNEDI3",      "EEDI3"};
// Indexed by the Resizer setting after clamping to 0..6; index 2 is the bicubic one
// (BicubicResizer).
const char* const ResizerNames[7] = {"Lanczos4", "Lanczos", "Bicubic", "Bilinear", "Spline36", "Spline16", "Gauss"};

namespace {

enum PostProcessorChoice { Blend, Interpolate, Sangnom, KernelDeint, LeakKDeint, TDeint, NNEDI, NNEDI2, NNEDI3, EEDI3 };
constexpr int BicubicResizer = 2;
// The range CheckProjectForScript requires of Distance whenever decimation applies.
constexpr int32_t MinDecimationCycle = 2;
constexpr int32_t MaxDecimationCycle = 25;

std::string boolText(bool value) { return value ? "true" : "false"; }

// A Distance of 0 or below yields 1, so the divisions and remainders by the cycle never divide by
// zero.
int32_t cycleOf(const Project& project) { return project.Distance > 0 ? project.Distance : 1; }

// A Trim piece of frames first..last. An empty piece gives nothing; a piece
// that ends on frame 0 asks for one frame, as Trim's last = 0 would mean "to
// the end".
std::string trimPiece(const std::string& clip, int64_t first, int64_t last)
{
    // Example: first 5, last 4 yields "", and callers drop empty pieces.
    if (last < first) return "";
    // Reached only when first is 0 too; the negative last asks for a length of one frame.
    if (last == 0) return clip + "Trim(0,-1)";
    return clip + "Trim(" + std::to_string(first) + "," + std::to_string(last) + ")";
}

// Pieces between the cuts; `toEnd` writes the last piece as "Trim(n,0)".
std::string cutLine(const Project& project, bool toEnd)
{
    const TCutRanges& cuts = project.FCuts;
    if (cuts.empty()) return "";
    std::vector<std::string> pieces;
    auto add = [&](std::string piece) {
        if (!piece.empty()) pieces.push_back(std::move(piece));
    };
    // A first cut starting at frame 0 leaves no head piece.
    if (cuts.front().CutStart > 0) add(trimPiece("", 0, int64_t(cuts.front().CutStart) - 1));
    // Touching cuts (end + 1 equal to the next start) give last < first, so no piece between them.
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        add(trimPiece("", int64_t(cuts[i].CutEnd) + 1, int64_t(cuts[i + 1].CutStart) - 1));
    // 64-bit arithmetic keeps CutEnd + 1 and the frame count from overflowing.
    const int64_t lastSource = int64_t(project.FActualFramecount) - 1;
    const int64_t tailStart = int64_t(cuts.back().CutEnd) + 1;
    // Example: cuts 100-199 and 300-399 in 1000 frames give
    // Trim(0,99)++Trim(200,299)++Trim(400,999), or Trim(400,0) with toEnd; a cut reaching the last
    // frame leaves no tail.
    if (tailStart <= lastSource) {
        if (toEnd) add("Trim(" + std::to_string(tailStart) + ",0)");
        else add(trimPiece("", tailStart, lastSource));
    }
    // Every frame cut away leaves no clip to write, so the script is refused.
    if (pieces.empty()) throw Exception("Nothing left after cutting");
    std::string line;
    for (const std::string& piece : pieces) line += (line.empty() ? "" : "++") + piece;
    return line;
}

// Frames dropped by decimation according to the frame map's rule: a marked
// frame, or the first frame of a cycle outside the no-decimate ranges that
// has no marked frame.
class DecimationRule {
public:
    explicit DecimationRule(const Project& project) : project_(project), d_(cycleOf(project)) {}

    bool dropped(int32_t f) const
    {
        const TFrames& frames = project_.Frames;
        if (frames[size_t(f)].Decimate) return true;
        // In the timing-exact mode only marked frames go; otherwise frame f goes when it starts a
        // cycle (d=5: frames 0, 5, 10, ...), no no-decimate range covers it and CycleUnmarked
        // reports its cycle unmarked.
        return !project_.ExactTiming && f % d_ == 0 && !project_.NoDecimateExists(f, f) && project_.CycleUnmarked(f);
    }

    int32_t kept(int32_t first, int32_t last) const
    {
        int32_t count = 0;
        // Bounds are clamped to 0..LastFrame, so a range reaching past the map counts only
        // existing frames.
        for (int32_t f = std::max(first, 0); f <= std::min(last, project_.LastFrame()); ++f) count += !dropped(f);
        return count;
    }

private:
    const Project& project_;
    int32_t d_;
};

std::string decimationCall(const Project& project)
{
    const std::string d = std::to_string(cycleOf(project));
    const std::string ovr = ScriptString(ChangeFileExt(project.ProjectFileName, ".dec.txt"));
    // DecimateType 1 gives TDecimate; any other value gives Decimate with quality 3. Both read the
    // ".dec.txt" overrides named after the project file.
    if (project.DecimateType == 1) return "TDecimate(mode=1,cycle=" + d + ",ovr=" + ovr + ")";
    return "Decimate(cycle=" + d + ",quality=3,ovr=" + ovr + ")";
}

// Pieces joined by "+" beyond this count are spliced in groups: the engine
// bounds the depth of one expression, and a film may have thousands of
// sections.
constexpr size_t MaxSplicePieces = 100;

// The lines that splice `pieces` with "+": one line when they are few, else
// groups assigned to variables named `name` + number (groups of groups when
// needed) and a last line that splices the groups.
TextEntries spliceLines(std::vector<std::string> pieces, const std::string& name)
{
    TextEntries lines;
    // Counts across every pass, so variable names stay unique when groups are grouped again.
    int groups = 0;
    while (pieces.size() > MaxSplicePieces) {
        std::vector<std::string> names;
        // Example with name V and 250 pieces: V0 takes pieces 0..99, V1 100..199, V2 200..249, and
        // the last line is "V0+V1+V2"; 10050 pieces give V0..V100, then a second pass
        // V101=V0+...+V99 and V102=V100.
        for (size_t first = 0; first < pieces.size(); first += MaxSplicePieces) {
            const size_t end = std::min(first + MaxSplicePieces, pieces.size());
            std::string line = name + std::to_string(groups) + "=";
            for (size_t i = first; i < end; ++i) line += (i == first ? "" : "+") + pieces[i];
            lines.push_back(std::move(line));
            names.push_back(name + std::to_string(groups++));
        }
        pieces = std::move(names);
    }
    std::string line;
    // With no pieces the result is a single empty line.
    for (const std::string& piece : pieces) line += (line.empty() ? "" : "+") + piece;
    lines.push_back(std::move(line));
    return lines;
}

// The decimated clip with the no-decimate ranges spliced in at full rate.
TextEntries decimationSplice(const Project& project)
{
    const int64_t d = cycleOf(project);
    const int32_t last = project.LastFrame();
    // The decimated frame at which source frame f's cycle starts: each full cycle keeps d-1
    // frames. Example: d=5, f=23 gives 4*4=16.
    auto m = [d](int64_t f) { return f / d * (d - 1); };
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // Copied and sorted by start, then end. Called only with a non-empty NoDecimate list, which
    // ranges.front() below relies on.
    for (const auto& item : project.NoDecimate) ranges.emplace_back(item.object->FStartFrame, item.object->FEndFrame);
    std::sort(ranges.begin(), ranges.end());

    std::vector<std::string> pieces;
    auto add = [&](const std::string& piece) {
        if (!piece.empty()) pieces.push_back(piece);
    };
    // Decimated frames before the first range, skipped when frame 0 is itself in a range. Example:
    // d=5, first range at 23 gives DClip.Trim(0,15).
    if (!project.NoDecimateExists(0, 0)) add(trimPiece("DClip.", 0, m(ranges.front().first) - 1));
    // Ranges that run on into the next one join it in one piece from the first one's start.
    bool pending = false;
    int32_t pendingStart = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const auto [start, end] = ranges[i];
        const int64_t after = int64_t(end) + 1;
        // The INT32_MAX test keeps the narrowing cast valid for a range ending at the largest
        // frame.
        if (after <= INT32_MAX && project.NoDecimateExists(int32_t(after), int32_t(after))) {
            // Example: ranges 10-19 and 20-29 set pendingStart 10 at the first, and the second
            // emits one piece Trim(10,29).
            if (!pending) pendingStart = start;
            pending = true;
            continue;
        }
        // No clip prefix, so the piece is cut from the full-rate clip in last.
        add(trimPiece("", pending ? pendingStart : start, end));
        pending = false;
        if (i + 1 == ranges.size()) {
            // Frames after the last range, unless decimation drops all of them
            // (a lone frame of a partial cycle), when the decimated clip holds
            // none of them.
            if (!project.NoDecimateExists(last, last) && after <= last &&
                DecimationRule(project).kept(int32_t(after), last) > 0)
                add("DClip.Trim(" + std::to_string(m(after)) + ",0)");
        } else {
            // Decimated frames from the cycle after this range up to the cycle of the next range's
            // start.
            add(trimPiece("DClip.", m(after), m(ranges[i + 1].first) - 1));
        }
    }
    return spliceLines(std::move(pieces), "VeltoFullRate");
}

// Source frame f in output numbering, clamped into the frame map.
int32_t mapFrame(const Project& project, int64_t f)
{
    // Without a frame map the frame is only narrowed into 32 bits.
    if (project.FrameMap.empty()) return int32_t(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
    // Out-of-range frames take the first or last entry of the map; e.g. -3 reads entry 0.
    f = std::clamp<int64_t>(f, 0, int64_t(project.FrameMap.size()) - 1);
    return project.FrameMap[size_t(f)];
}

TextEntries customListLines(const Project& project, CustomListOutput placement)
{
    TextEntries out;
    // Only the placements after decimation need output numbering, and only when decimation
    // applies; earlier placements keep source frame numbers.
    const bool mapped = (placement == OutputPostDecimate || placement == OutputPostResize) && project.DecimationApplies();
    for (const auto& item : project.CustomLists) {
        const TCustomList& list = *item.object;
        if (list.FOutputMethod != placement) continue;
        for (int i = 0; i < list.Count(); ++i) {
            const TCustomRange& range = *list.GetItem(i);
            int64_t start = range.FStartFrame, end = range.FEndFrame;
            if (mapped) {
                const int32_t outStart = mapFrame(project, start);
                if (end >= 0) {
                    end = mapFrame(project, end);
                } else {
                    // Count form: the output frames that show start .. start + count - 1.
                    const int32_t outLast = mapFrame(project, start - end - 1);
                    // Example: start 100, end -10 covers 100..109; if these map to 80 and 87, the
                    // end written is -(87-80+1) = -8.
                    end = -(int64_t(outLast) - outStart + 1);
                }
                start = outStart;
            }
            // "%s" and "%e" are replaced regardless of case, start first.
            std::string line = ReplaceAllNoCase(list.FProcessing, "%s", std::to_string(start));
            out.push_back(ReplaceAllNoCase(line, "%e", std::to_string(end)));
        }
    }
    return out;
}

std::string presetCall(int32_t id) { return "Preset" + std::to_string(id) + "()"; }

// The section splice: one PresetClipN.Trim(first,last) per run of frames
// with the same preset.
TextEntries sectionSplice(const Project& project)
{
    struct Run {
        int32_t preset, first, last;
    };
    std::vector<Run> runs;
    const int count = project.GetSectionCount();
    for (int i = 0; i < count; ++i) {
        const TSectionEntry& section = *project.GetSection(i);
        // The first section covers frame 0 whatever start it stores.
        const int32_t first = i == 0 ? 0 : section.FStartFrame;
        // Each section ends before the next one's start; the last runs to LastFrame.
        const int32_t last = i + 1 < count ? project.GetSection(i + 1)->FStartFrame - 1 : project.LastFrame();
        // Sections sharing a start frame give an empty range and are skipped.
        if (last < first) continue;
        // Example: presets 1 at 0, 1 at 100, 2 at 200, last frame 299 give PresetClip1.Trim(0,199)
        // and PresetClip2.Trim(200,299).
        if (!runs.empty() && runs.back().preset == section.FPreset) runs.back().last = last;
        else runs.push_back({section.FPreset, first, last});
    }
    std::vector<std::string> pieces;
    for (const Run& run : runs)
        pieces.push_back("PresetClip" + std::to_string(run.preset) + ".Trim(" + std::to_string(run.first) + "," +
                         std::to_string(run.last) + ")");
    // A first run of frame 0 alone must not read as the whole clip; a single
    // run keeps Trim(0,0), which is the whole one-frame clip.
    if (pieces.size() > 1 && pieces.front().ends_with(".Trim(0,0)"))
        pieces.front().replace(pieces.front().size() - 10, 10, ".Trim(0,1).deleteframe(1)");
    return spliceLines(std::move(pieces), "VeltoSections");
}

std::string fieldHintLine(const Project& project)
{
    return "FieldHint(ovr=" + ScriptString(ChangeFileExt(project.ProjectFileName, ".fh.txt")) + ")";
}

int postProcessorChoice(const Project& project)
{
    // Any value outside 0..9 falls back to Blend.
    return project.PostProcessor >= 0 && project.PostProcessor <= 9 ? project.PostProcessor : Blend;
}

} // namespace

std::string SourceLine(const Project& project)
{
    // The extension is compared in lower case; any other extension uses AviSource.
    const std::string ext = LowerFileExt(project.SourceFile);
    std::string function = "AviSource";
    if (ext == ".d2v") function = "DGDecode_Mpeg2Source";
    else if (ext == ".dga") function = "AVCSource";
    else if (ext == ".avs") function = "Import";
    return function + "(" + ScriptString(project.SourceFile) + ")";
}

std::string PostProcessorLine(const Project& project)
{
    const std::string order = std::to_string(project.Order);
    const std::string threshold = std::to_string(project.PostThreshold);
    const std::string sharp = boolText(project.SharpKernel);
    switch (postProcessorChoice(project)) {
    case Blend:
    case Interpolate:
        return "FieldDeinterlace(blend=" + boolText(postProcessorChoice(project) == Blend) + ",dthreshold=" + threshold +
               ")";
    // Sangnom is given the opposite order, 1 - Order, and the threshold as aa.
    case Sangnom: return "TelecideHints(sangnom(order=" + std::to_string(1 - project.Order) + ",aa=" + threshold + "))";
    case KernelDeint:
    case LeakKDeint:
        return std::string(postProcessorChoice(project) == LeakKDeint ? "Leak" : "") + "KernelDeint(order=" + order +
               ",sharp=" + sharp + ",twoway=" + boolText(project.TwoWayKernel) + ",threshold=" + threshold + ")";
    // Reads VeltoPreMatchClip, which both script builders assign before the field hint line when
    // TDeint is chosen.
    case TDeint: return "TDeint(clip2=VeltoPreMatchClip,hints=true,order=" + order + ",type=" + threshold + ",sharp=" + sharp + ")";
    case NNEDI: return "TelecideHints(NNEDI())";
    case NNEDI2: return "TelecideHints(NNEDI2())";
    case NNEDI3: return "TelecideHints(NNEDI3())";
    // Only EEDI3 reaches here, since postProcessorChoice keeps the value within 0..9.
    default: return "TelecideHints(EEDI3())";
    }
}

std::string CropLine(const Project& project)
{
    // Right and bottom are negated: a negative width or height in Crop counts from the far edge.
    return "Crop(" + std::to_string(project.CropLeft) + "," + std::to_string(project.CropTop) + "," +
           std::to_string(-project.CropRight) + "," + std::to_string(-project.CropBottom) + ")";
}

std::string MakeCutLine(const Project& project) { return cutLine(project, false); }

TextEntries MakeOverrideList(const Project& project, PresetFunctionList* functions, bool preview)
{
    TextEntries out;
    // An entry may span several lines (a preset body), so lines are counted apart from entries;
    // PresetErrorText matches error line numbers against these counts.
    int lineCount = 0; // text lines in `out`
    auto add = [&](std::string entry) {
        lineCount += EntryLineCount(entry);
        out.push_back(std::move(entry));
    };
    auto addCustomLists = [&](CustomListOutput placement) {
        for (std::string& line : customListLines(project, placement)) add(std::move(line));
    };

    // 1-3: a function for every preset that a section or a special place uses.
    add("");
    // Kept apart from usedPresets because only section presets get PresetClip variables.
    std::set<int32_t> sectionPresets, usedPresets;
    for (int i = 0; i < project.GetSectionCount(); ++i) sectionPresets.insert(project.GetSection(i)->FPreset);
    usedPresets = sectionPresets;
    for (int32_t slot : {project.PreTelecide, project.PostTelecide, project.PreDecimate, project.PostDecimate,
                         project.PostResize})
        if (slot >= 0 && slot <= 255) usedPresets.insert(slot);
    for (int i = 0; i < project.GetPresetCount(); ++i) {
        const TPreset& preset = *project.GetPresetProperty(i);
        if (!usedPresets.count(preset.FId)) continue;
        const int firstLine = lineCount;
        add("function Preset" + std::to_string(preset.FId) + "(clip c) {");
        add("#Name: " + project.Presets.Text(i));
        add("c");
        if (!preset.FChain.empty()) add(preset.FChain);
        add("return last");
        add("}");
        if (functions) functions->push_back({project.Presets.Text(i), firstLine, lineCount});
        add("");
    }

    // 4-6: source and cut.
    if (preview) {
        // The preview replaces both the source and the cut lines with this one name.
        add("veltovideosource");
    } else {
        add(SourceLine(project));
        // The tail piece is written open-ended with Trim(n,0).
        add(cutLine(project, true));
    }
    add("");

    // 7-10: field matching and postprocessing with the presets around them.
    if (project.PreTelecide >= 0) {
        add(presetCall(project.PreTelecide));
        add("");
    }
    addCustomLists(OutputPreTelecide);
    add("");
    if (project.OpenMode == ProjectTypeFieldMatching) {
        // Taken before field matching so TDeint's clip2 is the unmatched clip.
        if (postProcessorChoice(project) == TDeint) add("VeltoPreMatchClip = last");
        add(fieldHintLine(project));
        add(PostProcessorLine(project));
        add("");
    }
    if (project.PostTelecide >= 0) {
        add(presetCall(project.PostTelecide));
        add("");
    }
    addCustomLists(OutputPostTelecide);
    add("");

    // 11-14: sections and freeze frames.
    for (int i = 0; i < project.GetPresetCount(); ++i) {
        const int32_t id = project.GetPresetProperty(i)->FId;
        // Written in preset-list order, only for presets that sections use.
        if (sectionPresets.count(id)) add("PresetClip" + std::to_string(id) + "=Preset" + std::to_string(id) + "()");
    }
    add("");
    for (std::string& line : sectionSplice(project)) add(std::move(line));
    add("");
    // Freeze entries go into the script as their list text, unchanged.
    for (const auto& item : project.Freeze) add(item.text);
    add("");

    // 15-17: decimation with the presets around it.
    if (project.PreDecimate >= 0) {
        add(presetCall(project.PreDecimate));
        add("");
    }
    addCustomLists(OutputPreDecimate);
    add("");
    if (project.DecimationApplies()) {
        if (project.ExactTiming) {
            // Exactly the chosen frames go; the timecodes give the rest their times.
            for (std::string& line : ExactDeleteFrameLines(project)) add(std::move(line));
        } else if (project.NoDecimate.Empty()) {
            add(decimationCall(project));
        } else {
            // The decimated clip takes the full-rate clip's frame rate so that both kinds of
            // pieces can be spliced together.
            add("DClip = " + decimationCall(project) + ".assumefps(last.framerate)");
            for (std::string& line : decimationSplice(project)) add(std::move(line));
        }
    }
    add("");
    if (project.PostDecimate >= 0) {
        add(presetCall(project.PostDecimate));
        add("");
    }
    addCustomLists(OutputPostDecimate);
    add("");

    // 18-22: crop, resize and what follows them.
    const std::string crop = CropLine(project);
    // Written only when cropping is on and some side is nonzero.
    if (crop != "Crop(0,0,0,0)" && project.Crop) add(crop);
    if (project.Resize) {
        // An out-of-range setting is clamped; e.g. 9 selects index 6, "Gauss".
        const int resizer = std::clamp(project.Resizer, 0, 6);
        std::string line = std::string(ResizerNames[resizer]) + "Resize(" + std::to_string(project.ResizeWidth) + "," +
                           std::to_string(project.ResizeHeight);
        // Bicubic alone takes the b and c values, with 3 decimals.
        if (resizer == BicubicResizer) line += "," + FormatFixed(project.BicubicB, 3) + "," + FormatFixed(project.BicubicC, 3);
        add(line + ")");
    }
    add("");
    if (project.PostResize >= 0) {
        add(presetCall(project.PostResize));
        add("");
    }
    addCustomLists(OutputPostResize);
    return out;
}

std::string ScriptPrologue(const std::string& scriptText, const PluginContext& plugins)
{
    // Without a list in the context the program's filter list is used.
    const TAvisynthFilters& list = plugins.list ? *plugins.list : FilterList();
    std::unique_ptr<TAsifScriptEnvironment> ownEnv;
    IAsifScriptEnvironment* env = plugins.env;
    // A private environment is made only when none is given and there are filters to look up; with
    // neither, the prologue is empty.
    if (!env && !list.empty()) {
        ownEnv = std::make_unique<TAsifScriptEnvironment>();
        env = ownEnv.get();
    }
    if (!env) return "";
    return LoadingPrologue(NeededFilters(scriptText, true, plugins.pluginDir, *env, 1, list), plugins.pluginDir);
}

namespace {

// The entries with the loading prologue for their text as the first entry.
std::string withPrologue(TextEntries entries, const PluginContext& plugins)
{
    // The prologue is computed from the text without itself, then inserted as the first entry.
    std::string prologue = ScriptPrologue(JoinEntries(entries), plugins);
    entries.insert(entries.begin(), std::move(prologue));
    return JoinEntries(entries);
}

} // namespace

std::string PreviewScriptText(const Project& project, PresetFunctionList* functions)
{
    TextEntries entries = MakeOverrideList(project, functions, true);
    // The preview gets no loading prologue.
    entries.push_back("converttorgb32()");
    return JoinEntries(entries);
}

std::string FullScriptText(const Project& project, const PluginContext& plugins)
{
    return withPrologue(MakeOverrideList(project, nullptr, false), plugins);
}

std::string SmallScriptText(const Project& project, const PluginContext& plugins)
{
    TextEntries out;
    out.push_back(SourceLine(project));
    // Unlike the full script, the tail piece ends at the last frame explicitly.
    out.push_back(MakeCutLine(project));
    out.push_back("");
    if (project.OpenMode == ProjectTypeFieldMatching) {
        const int choice = postProcessorChoice(project);
        if (choice == TDeint) out.push_back("VeltoPreMatchClip = last");
        out.push_back(fieldHintLine(project));
        // Only Blend through TDeint get a post-processor line here; with NNEDI, NNEDI2, NNEDI3 or
        // EEDI3 the small script has the field hint alone.
        if (choice <= TDeint) out.push_back(PostProcessorLine(project));
        out.push_back("");
    }
    for (const auto& item : project.Freeze) out.push_back(item.text);
    return withPrologue(std::move(out), plugins);
}

std::string AudioScriptText(const Project& project, const PluginContext& plugins, uint32_t fpsNumerator,
                            uint32_t fpsDenominator)
{
    TextEntries out;
    // WAV files get WavSource; anything else goes through FFmpegSource, with a prologue computed
    // for that one call.
    if (LowerFileExt(project.FAudioFile) == ".wav") {
        out.push_back("WavSource(" + ScriptString(project.FAudioFile) + ")");
    } else {
        out.push_back(ScriptPrologue("FFmpegSource()", plugins));
        out.push_back("FFmpegSource(" + ScriptString(project.FAudioFile) + ", vtrack=-2, atrack=-1)");
    }
    // Audio dubbed onto a blank video of the source's frame count and rate, so the frame-based cut
    // line below cuts the audio too.
    out.push_back("AudioDub(BlankClip(width=16, height=16, length=" + std::to_string(project.FActualFramecount) +
                  ", fps=" + std::to_string(fpsNumerator) + ", fps_denominator=" + std::to_string(fpsDenominator) +
                  "), last)");
    // FAudioDelay is in milliseconds: 250 becomes DelayAudio(0.25).
    if (project.FAudioDelay != 0) out.push_back("DelayAudio(" + vshared::formatFloat(project.FAudioDelay / 1000.0) + ")");
    out.push_back("");
    out.push_back(MakeCutLine(project));
    return JoinEntries(out);
}

void CheckProjectForScript(const Project& project)
{
    // File names go into the script as string literals, which must hold them exactly.
    auto checkName = [](const std::string& what, const std::string& name) {
        // Each name is tested with WhyScriptCannotQuote; a non-empty reason refuses it, quoting at
        // most 1024 characters of the name.
        if (const std::string why = WhyScriptCannotQuote(name); !why.empty())
            throw Exception("The " + what + " \"" + vshared::echo(name, 1024) + "\" cannot be written in a script: " +
                            why + ". Rename it.");
    };
    checkName("video", project.SourceFile);
    if (project.OpenMode == ProjectTypeFieldMatching && !project.ProjectFileName.empty())
        checkName("project", project.ProjectFileName); // the overrides are named after it
    for (int i = 0; i < project.GetSectionCount(); ++i) {
        const TSectionEntry& section = *project.GetSection(i);
        // Every section must refer to an existing preset, or the script would call an undefined
        // function.
        if (!project.GetPreset(section.FPreset))
            throw Exception("The section at frame " + std::to_string(section.FStartFrame) + " uses preset " +
                            std::to_string(section.FPreset) + ", which does not exist.");
    }
    const std::pair<const char*, int32_t> places[] = {{"PRETELECIDE2", project.PreTelecide},
                                                      {"POSTTELECIDE2", project.PostTelecide},
                                                      {"PREDECIMATE2", project.PreDecimate},
                                                      {"POSTDECIMATE2", project.PostDecimate},
                                                      {"POSTRESIZE2", project.PostResize}};
    // A negative id means no preset at that place and is not checked.
    for (const auto& [key, id] : places)
        if (id >= 0 && !project.GetPreset(id))
            throw Exception(std::string(key) + " names preset " + std::to_string(id) + ", which does not exist.");
    // Distance is checked only when decimation applies.
    if (project.DecimationApplies() && (project.Distance < MinDecimationCycle || project.Distance > MaxDecimationCycle))
        throw Exception("DISTANCE is " + std::to_string(project.Distance) + ", but the decimation cycle must be " +
                        std::to_string(MinDecimationCycle) + " to " + std::to_string(MaxDecimationCycle) + ".");

    // The script language has no literal for the lowest integer.
    constexpr int32_t unwritable = std::numeric_limits<int32_t>::min();
    auto checkNumber = [](const std::string& where, int32_t value) {
        if (value == unwritable)
            throw Exception(where + " holds " + std::to_string(value) + ", a number the script cannot hold.");
    };
    // POSTTHRESHOLD enters the script only in field matching.
    if (project.OpenMode == ProjectTypeFieldMatching) checkNumber("POSTTHRESHOLD", project.PostThreshold);
    for (const auto& item : project.Freeze)
        for (int32_t value : {item.object->FStartFrame, item.object->FEndFrame, item.object->FFrom})
            checkNumber("The freeze range \"" + item.text + "\"", value);
    if (project.DecimationApplies())
        for (const auto& item : project.NoDecimate)
            for (int32_t value : {item.object->FStartFrame, item.object->FEndFrame})
                checkNumber("The no-decimate range " + std::to_string(item.object->FStartFrame) + "-" +
                                std::to_string(item.object->FEndFrame),
                            value);
    // Refuses the case where decimation would leave an empty clip, e.g. when every frame is
    // marked.
    if (project.FrameCount() > 0 && PredictedOutputFrameCount(project) <= 0)
        throw Exception("The script would deliver no frames: decimation drops all " +
                        std::to_string(project.FrameCount()) + " frames of the video.");
}

void CheckProjectForVideo(const Project& project, int32_t width, int32_t height, bool chroma420, bool chroma422)
{
    // Presets at the special places may change the size before the crop.
    const bool sizeKnown = project.PreTelecide < 0 && project.PostTelecide < 0 && project.PreDecimate < 0 &&
                           project.PostDecimate < 0;
    // 4:2:0 halves colour both ways and 4:2:2 only across, so YUY2 gives steps 2 and 1, and other
    // formats give 1 and 1.
    const int32_t stepX = chroma420 || chroma422 ? 2 : 1, stepY = chroma420 ? 2 : 1;
    const std::string format = chroma420 ? "4:2:0" : "4:2:2";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The postprocessors interpolate between the lines of a field.
    constexpr int32_t postprocessorMinHeight = 4;
    if (project.OpenMode == ProjectTypeFieldMatching && height < postprocessorMinHeight)
        throw Exception("The video is " + size + ", but the postprocessor needs a picture at least " +
                        std::to_string(postprocessorMinHeight) + " lines high.");
    if (project.Crop && sizeKnown) {
        // 64-bit sums keep left + right from overflowing.
        const int64_t left = project.CropLeft, right = project.CropRight, top = project.CropTop,
                      bottom = project.CropBottom;
        const std::string crop = "The crop X1=" + std::to_string(left) + ", X2=" + std::to_string(right) +
                                 ", Y1=" + std::to_string(top) + ", Y2=" + std::to_string(bottom);
        // Example: 720 wide with X1=360 and X2=360 leaves 0 columns and is refused.
        if (left + right >= width || top + bottom >= height)
            throw Exception(crop + " leaves nothing of the " + size + " video.");
        if (left % stepX || right % stepX || top % stepY || bottom % stepY)
            throw Exception(crop + " is odd, but the video is " + format + ": the crop must be even" +
                            (stepY == 1 ? " across." : "."));
    }
    // The resize is checked even when presets before it could change the size.
    if (project.Resize && (project.ResizeWidth % stepX || project.ResizeHeight % stepY))
        throw Exception("The resize to XRES=" + std::to_string(project.ResizeWidth) + ", YRES=" +
                        std::to_string(project.ResizeHeight) + " is odd, but the video is " + format +
                        ": the size must be even" + (stepY == 1 ? " across." : "."));
}

void SaveAvs(const Project& project, const std::string& fileName, const PluginContext& plugins)
{
    CheckProjectForScript(project);
    WriteOutputFile(fileName, FullScriptText(project, plugins));
}

void SaveSmallAvs(const Project& project, const std::string& fileName, const PluginContext& plugins)
{
    // Written without CheckProjectForScript, unlike SaveAvs.
    WriteOutputFile(fileName, SmallScriptText(project, plugins));
}

void SaveAudioAvs(const Project& project, const std::string& fileName, const PluginContext& plugins,
                  uint32_t fpsNumerator, uint32_t fpsDenominator)
{
    WriteOutputFile(fileName, AudioScriptText(project, plugins, fpsNumerator, fpsDenominator));
}

int32_t PredictedOutputFrameCount(const Project& project)
{
    // Without decimation every frame is delivered; otherwise the kept frames are counted with
    // DecimationRule over the whole map.
    if (!project.DecimationApplies()) return project.FrameCount();
    return DecimationRule(project).kept(0, project.LastFrame());
}

std::optional<std::string> PresetErrorText(const std::string& message, const PresetFunctionList& functions)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Splits at blanks and control characters outside double quotes, so a quoted file name stays
    // one word.
    for (char c : message) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (unsigned char)c <= ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);

    for (size_t i = 0; i + 1 < words.size(); ++i) {
        // Only the first word "line" is used; the function returns after it in every case.
        if (words[i] != "line") continue;
        // The word's last character is dropped, e.g. "58," becomes "58"; anything but digits then
        // gives no result.
        std::string number = words[i + 1].substr(0, words[i + 1].size() - 1);
        int line = 0;
        auto result = std::from_chars(number.data(), number.data() + number.size(), line);
        if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
        for (const PresetFunctionPosition& function : functions) {
            if (function.firstLine <= line && line <= function.endLine)
                return "Error in the preset \"" + function.name + "\"\r\nLine: " +
                       std::to_string(line - function.firstLine - 3) + "\r\n\r\n" + message;
        }
        // A line outside every preset function gives no preset text.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velto

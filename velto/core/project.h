#pragma once
#include "common/asif_binding.h"
#include "common/prompt.h"
#include "velto/core/frame.h"
#include "velto/core/record_list.h"
#include "velto/core/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velto {

// Notifications from the model to the windows that show it. Every method has
// an empty default; the model works without an observer.
class ProjectObserver {
public:
    virtual ~ProjectObserver() = default;
    // A log entry was added: show the log window.
    virtual void LogMessageAdded() {}
    // Sections were added or removed by an operation other than a direct list edit.
    virtual void SectionListChanged() {}
    // The preset list changed (the preset selector is the current item of Presets).
    virtual void PresetListChanged() {}
    // The frame view should be redrawn.
    virtual void RedrawFrame() {}
    // The project was closed: stop playback, close the Tools, log and preview windows.
    virtual void ProjectClosed() {}
    // The undo history changed (a step was kept, undone or redone, or the
    // history was cleared): the Undo and Redo menu items take their new texts.
    virtual void HistoryChanged() {}
    // An undo or redo put lists back (EditList bits of undo_stack.h): the
    // windows show them anew.
    virtual void ListsRestored(unsigned /*lists*/) {}
};

class UndoStack;

// Results of AddNoDecimate (bits, 0 when added or extended).
enum NoDecimateResult : int {
    NoDecimateAdded = 0,
    NoDecimateOverlaps = 1,        // overlaps an existing no-decimate range
    NoDecimateHasDecimateMark = 2, // a frame of the range is marked for decimation (type 1)
    NoDecimateEmpty = 4,           // the snapped range is empty (start >= end)
    NoDecimateDisabled = 8,        // decimation is not enabled
};

// Brings FrameMap and RevFrameMap up to date after the no-decimate ranges,
// and possibly the Decimate marks, changed within first..last only. The
// editor installs one that walks just the touched cycles; without one the
// project recomputes the maps in full.
class FrameMapUpdater {
public:
    virtual ~FrameMapUpdater() = default;
    virtual void NoDecimateChanged(int32_t first, int32_t last) = 0;
};

// The project type (OpenMode).
constexpr uint8_t ProjectTypeFreezeAndSections = 0;
constexpr uint8_t ProjectTypeFieldMatching = 1;
constexpr uint8_t ProjectTypeNone = 255;

constexpr int MaxPresets = 256;

// The editor's project: the per-frame table, the project fields, the settings
// held by controls, and the collections. One instance lives for the whole run;
// FreeProject closes the project it holds.
class Project {
public:
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // ---- per-frame table and frame maps ----
    TFrames Frames;
    std::vector<int32_t> FrameMap;    // source frame -> output frame
    std::vector<int32_t> RevFrameMap; // output frame -> source frame

    int32_t FrameCount() const { return int32_t(Frames.size()); }
    int32_t LastFrame() const { return FrameCount() - 1; }

    // Sizes Frames, FrameMap and RevFrameMap to `frameCount` and sets every
    // frame to c/c without marks or metrics.
    void InitFrames(int32_t frameCount);

    // ---- project fields (TForm1) ----
    // The source clip and its display form (RGB32, cached); the open
    // procedure builds both through the script engine binding.
    IAsifClipPtr FOriginalVideo;
    IAsifClipPtr FFieldClip;
    double FFPS = 30;
    bool FFileOpen = false;
    TCutRanges FCuts;
    std::string FAudioFile;
    int32_t FAudioDelay = 0;
    int32_t Distance = 5;
    uint8_t OpenMode = ProjectTypeNone;
    int32_t PreTelecide = -1;
    int32_t PostTelecide = -1;
    int32_t PreDecimate = -1;
    int32_t PostDecimate = -1;
    int32_t PostResize = -1;
    float BicubicB = 1.0f / 3.0f;
    float BicubicC = 1.0f / 3.0f;
    int32_t PostThreshold = 0;
    std::string SourceFile;
    std::string MatchPattern = "ccnnc";
    std::string DropPattern = "kkkkd";
    std::string PostPattern = "ooooo";
    std::string FreezePattern = "ooooo";
    int32_t FActualFramecount = 0;
    // Project file name (the save dialog's file name); empty when never saved.
    std::string ProjectFileName;
    // What the project file held that this program does not read: header
    // lines and whole sections, each with the known key or section it
    // followed, so that saving writes them back in place.
    struct KeptLines {
        std::string after; // upper-case known key or section name; empty: the start
        std::string name;  // a section's name (empty for a header line)
        std::vector<std::string> lines;
    };
    std::vector<KeptLines> UnknownHeaderLines;
    std::vector<KeptLines> UnknownSections;
    std::string Mpeg2Decoder = "DGDecode";
    // Timing-exact output (exact_timing.h): the Decimate marks are exactly the
    // dropped frames, any number per cycle, and the timecodes follow the pictures.
    bool ExactTiming = false;

    // ---- editor state reset by SetDefaults ----
    int32_t FRange = 0;
    bool FRangeOn = false;
    int32_t FFreezeFrame = -1;
    int32_t FSpeed = 50;
    int32_t ZoomMultiple = 1;
    // Current frame (the frame track bar's position).
    int32_t CurrentFrame = 0;

    // ---- project settings held by controls; kept when a project closes ----
    int32_t Order = 1;          // Settings "Order" group: field order 0 or 1
    bool WithDecimation = true; // Settings "Decimate" (start value from the settings file)
    int32_t DecimateType = 0;   // Tools "Decimation": 0 "Decimate", 1 "TDecimate"
    int32_t VSetting = 3;       // Tools "Value to use" 0..4
    int32_t Resizer = 0;        // Tools "Resizing" 0..6; SetDefaults selects 1 "Lanczos"
    int32_t PostProcessor = 0;  // Tools "PostProcessor" 0..9
    bool SharpKernel = true;    // Tools "Sharp"
    bool TwoWayKernel = false;  // Tools "TwoWay"
    bool Crop = true;           // Tools "Crop"
    bool Resize = true;         // Tools "Resize"
    int32_t CropLeft = 0;       // X1, 0..20000
    int32_t CropRight = 0;      // X2
    int32_t CropTop = 0;        // Y1
    int32_t CropBottom = 0;     // Y2
    int32_t ResizeWidth = 640;  // XRES, 16..4096
    int32_t ResizeHeight = 480; // YRES, 16..4096
    bool Anamorphic = false;    // crop dialog "Anamorphic"
    bool AskOnTryPattern = false; // pattern dialog: don't ask on "Try Pattern" (NOPATTERN)

    // ---- editor settings read by the operations ----
    bool NodecimateC = false;          // "Set nodecimate to c match"
    bool NoDecimateToSections = false; // "NoDecimate to Sections"
    int32_t VThreshold = 25;           // vmetric threshold (an editor setting)

    // ---- collections ----
    RecordList<TSectionEntry> Sections; // ascending by start, unique starts, first at 0
    RecordList<TPreset> Presets;        // sorted by name; ItemIndex = the preset selector
    RecordList<TFreezeInfo> Freeze;     // ascending by start
    RecordList<TDecimateInfo> NoDecimate; // ascending by start, no overlaps
    RecordList<TCustomList> CustomLists;  // user order
    RecordList<int32_t> ErrorLog;         // text = message, object = frame; newest first

    // Where questions and messages go (AddPreset's "No free slots" box).
    vshared::UserPrompt* Prompt = nullptr;
    ProjectObserver* Observer = nullptr;
    FrameMapUpdater* MapUpdater = nullptr;
    // The editor's undo history; the editing operations record their changes
    // in it (EditRecorder). Without one nothing is recorded.
    UndoStack* History = nullptr;

    // ---- model operations ----
    // Sets Distance, the five preset places, BicubicB/C, the four patterns, the
    // range mark, the pending freeze start, the playback speed, the zoom and
    // the resizer ("Lanczos").
    void SetDefaults();
    // Closes the project: frees every collection, the log, the cut list, the
    // clips, the frame table and maps, the audio fields and the project file
    // name, then SetDefaults. OpenMode and the control settings are kept.
    void FreeProject();
    // VMetric[Match] of the frame, 0 outside the frame range.
    int32_t GetVMetric(int32_t frame) const;
    // MMetric[Match] of the frame, 0 outside the frame range.
    int32_t GetMMetric(int32_t frame) const;

    // ---- sections ----
    // Inserts at the sorted place; false (nothing changes) when a section
    // starts there already or the start lies beyond the last frame.
    bool AddSection(int32_t startFrame, int32_t preset, double time);
    void DeleteSection(int index);
    TSectionEntry* GetSection(int index) const { return Sections.Object(index); }
    int GetSectionCount() const { return Sections.Count(); }
    // The last section whose start <= frame (the first section for a frame
    // before it); Index = -1 when there is no section.
    TSectionInfo SectionInfo(int32_t frame) const;
    // Index of the section that holds the frame, -1 without sections.
    int SectionIndexOf(int32_t frame) const;
    // "#" start padded to 3 digits, " (", start / FFPS as hh:nn:ss.zzz, ") ", preset name.
    std::string SectionEntryText(const TSectionEntry& section) const;
    // Rewrites every section entry text, keeping the selection.
    void UpdateSectionList();

    // ---- presets ----
    // Adds a preset and selects it. An id outside 0..255 takes the lowest free
    // id; when all are taken the error box "No free slots. Only 256 presets
    // allowed." is shown and nothing is added (nullptr). An id in use throws
    // EPresetError("Duplicate preset id").
    TPreset* AddPreset(const std::string& name, int32_t id, const std::string& body);
    int GetPresetCount() const { return Presets.Count(); }
    TPreset* GetPresetProperty(int index) const { return Presets.Object(index); }
    // The first preset with that id, or nullptr.
    TPreset* GetPreset(int32_t id) const;
    // Empty for a negative id, "[error, preset missing]" when no preset has it.
    std::string GetPresetName(int32_t id) const;
    // List position of the first preset with that id, or -1.
    int PresetIndexOf(int32_t id) const;

    // ---- freeze ranges ----
    // Adds a freeze range; unless `force`, refuses invalid and overlapping
    // ranges (see the project file reader for the forced use).
    bool AddFreezeFrame(int32_t startFrame, int32_t endFrame, int32_t replacement, bool force = false);
    static std::string FreezeEntryText(int32_t startFrame, int32_t endFrame, int32_t replacement);
    // First range (list order) holding the frame, or nullptr.
    TFreezeInfo* GetFreezeFrameRange(int32_t frame) const;

    // ---- no-decimate ranges ----
    int AddNoDecimate(int32_t startFrame, int32_t endFrame);
    // "Delete ND" for one range: clears the Decimate mark of each of its
    // frames, removes it and updates the frame maps. False for an invalid index.
    bool DeleteNoDecimate(int index);
    // Appends a range exactly as given (the project reader's restore).
    void RestoreNoDecimate(int32_t startFrame, int32_t endFrame);
    // "NoDecimate(start,end,rate)" with the frame rate for type 1, else "Freedecimate".
    std::string NoDecimateEntryText(int32_t startFrame, int32_t endFrame) const;
    TDecimateInfo* GetNoDecimateRange(int32_t frame) const;
    bool NoDecimateExists(int32_t first, int32_t last) const;

    // ---- custom lists ----
    // First entry of the list (list order) holding the frame; count-form
    // entries never qualify. nullptr when none or the list index is invalid.
    TCustomRange* GetCustomRange(int32_t frame, int list) const;
    // Appends a list with its name as entry text.
    TCustomList* AddCustomList(std::unique_ptr<TCustomList> list);

    // ---- decimation and frame maps ----
    bool CanDecimate(int32_t frame) const;
    // Whether no frame of the cycle that holds `frame` carries a Decimate mark:
    // such a cycle, outside no-decimate ranges, loses its first frame. A
    // partial last cycle is no exception: the decimators drop one frame of it
    // too, the marked one when there is one.
    bool CycleUnmarked(int32_t frame) const;
    void UpdateFrameMap();
    // While set, UpdateFrameMap does nothing: a bulk operation that adds many
    // ranges clears it and updates the maps once at its end.
    bool DeferFrameMap = false;
    // Decimation is applied: a type-1 project with decimation enabled.
    bool DecimationApplies() const { return OpenMode == ProjectTypeFieldMatching && WithDecimation; }

    // ---- log ----
    void AddLogMessage(const std::string& message, int32_t frame);
    void DeleteLogMessage(int32_t frame);
    void ClearLog();
    // Appends at the end (reading a project file keeps the file's order).
    void AppendLogMessage(const std::string& message, int32_t frame);

private:
    int32_t CycleLength() const { return Distance > 0 ? Distance : 1; }
    int SnapCheck(int32_t first, int32_t last) const;
    // The frame maps after a no-decimate change within first..last.
    void NoDecimateMapsChanged(int32_t first, int32_t last);
};

// Time of day text "hh:nn:ss.zzz" for a number of seconds (rounded to ms).
std::string FormatTime(double seconds);

} // namespace velto

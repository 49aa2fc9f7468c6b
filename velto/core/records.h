#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The record classes of the project's collections. Ranges are inclusive at
// both ends.
namespace velto {

class TCustomRange {
public:
    TCustomRange(int32_t startFrame, int32_t endFrame) : FStartFrame(startFrame), FEndFrame(endFrame) {}
    virtual ~TCustomRange() = default;

    int32_t FStartFrame;
    int32_t FEndFrame;
};

// Freeze range: every frame of the range shows frame FFrom.
class TFreezeInfo : public TCustomRange {
public:
    TFreezeInfo(int32_t startFrame, int32_t endFrame, int32_t from) : TCustomRange(startFrame, endFrame), FFrom(from) {}

    int32_t FFrom;
};

// No-decimate range.
class TDecimateInfo : public TCustomRange {
public:
    using TCustomRange::TCustomRange;
};

// A section starts at FStartFrame and runs to the frame before the next one.
class TSectionEntry {
public:
    // Throws ERangeError when `preset` lies outside 0..255.
    TSectionEntry(int32_t startFrame, int32_t preset, double time);
    virtual ~TSectionEntry() = default;

    int32_t FStartFrame;
    uint8_t FPreset;
    double FTime; // start time in seconds
};

// A script preset; its name is the text of its list entry.
class TPreset {
public:
    // Throws ERangeError when `id` lies outside 0..255.
    TPreset(int32_t id, std::string chain);
    virtual ~TPreset() = default;

    uint8_t FId;
    std::string FChain; // body, lines separated by CR LF
};

// Placements of a custom list (FOutputMethod).
enum CustomListOutput : uint8_t {
    OutputExternalFile = 0,
    OutputPreTelecide = 1,
    OutputPostTelecide = 2,
    OutputPreDecimate = 3,
    OutputPostDecimate = 4,
    OutputPostResize = 5,
    OutputNone = 255,
};

// A named owning list of ranges. An entry whose end is negative is in the
// count form: it covers start .. start + (-end) - 1.
class TCustomList {
public:
    TCustomList() = default;
    explicit TCustomList(std::string name) : FName(std::move(name)) {}
    virtual ~TCustomList() = default;

    int Count() const { return int(FItems.size()); }
    TCustomRange* GetItem(int index) const { return FItems.at(size_t(index)).get(); }
    void SetItem(int index, std::unique_ptr<TCustomRange> range) { FItems.at(size_t(index)) = std::move(range); }
    TCustomRange* Add(std::unique_ptr<TCustomRange> range);
    TCustomRange* Add(int32_t startFrame, int32_t endFrame);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Sorts ascending by start, then by end (stable).
    void Sort();

    std::string FName;
    std::string FProcessing; // per-range line template: "%s" start, "%e" end
    std::string FOutput;     // output file name
    uint8_t FOutputMethod = OutputNone;

private:
    std::vector<std::unique_ptr<TCustomRange>> FItems;
};

// One removed range of the video file, in frame numbers of the uncut file.
struct TCutRange {
    int32_t CutStart = 0;
    int32_t CutEnd = 0;
    bool operator==(const TCutRange&) const = default;
};
using TCutRanges = std::vector<TCutRange>;

// A run of output frames at one frame rate (v1 timecode file).
class TV1Time {
public:
    TV1Time(int32_t startFrame, int32_t endFrame, double fps) : FFPS(fps), FStartFrame(startFrame), FEndFrame(endFrame) {}
    virtual ~TV1Time() = default;

    double FFPS;
    int32_t FStartFrame;
    int32_t FEndFrame;
};

// Answer of SectionInfo.
struct TSectionInfo {
    int32_t StartFrame = 0;
    int32_t EndFrame = 0;
    int32_t Preset = 0;
    int32_t Index = -1;
    double CTime = 0; // the section's stored time
    double NTime = 0; // the next section's stored time
};

} // namespace velto

/*
 * Reads audio-only clips from RIFF WAVE files and chains several into one. WavClip parses the
 * header at construction: it walks the chunks, takes the format chunk, and stops at the data
 * chunk, recording where the samples begin. Audio requests then seek into the open stream and read
 * raw bytes, zero-filling what the file cannot supply. JoinedAudioClip lays its parts end to end
 * by each part's starting sample. joinAudio requires every part to share channel count, sample
 * type and rate before building one.
 */
#include "filters/audio/wav_source.h"
#include "core/error.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace asif {

namespace {

// Little-endian 32-bit value from four bytes: bytes 10 00 00 00 (hex) give 16.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A zeroed VideoInfo with a 24/1 frame rate; the constructor fills in the audio fields.
VideoInfo audioOnlyInfo()
{
    VideoInfo vi{};
    vi.fps_numerator = 24;
    vi.fps_denominator = 1;
    return vi;
}

class WavClip : public Clip {
public:
    WavClip(const std::string& path) : Clip(audioOnlyInfo())
    {
        // fail does not return, so every check below ends construction with a message naming the
        // path.
        auto bad = [&](const std::string& why) { fail("WavSource: \"" + path + "\" " + why); };
        std::error_code ec;
        // A path that does not exist passes this check and fails at the open below; the error_code
        // keeps both queries from throwing.
        if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) bad("is not a regular file");
        in_.open(path, std::ios::binary);
        if (!in_) bad("could not be opened");
        uint8_t header[12];
        // The 12-byte RIFF header is "RIFF", a size that is not checked, then "WAVE".
        if (!in_.read(reinterpret_cast<char*>(header), 12) || std::memcmp(header, "RIFF", 4) || std::memcmp(header + 8, "WAVE", 4))
            bad("is not a WAVE file");
        bool haveFormat = false;
        int bits = 0, format = 0;
        // Each chunk is an 8-byte header (four-letter id, little-endian size) and its body; the
        // loop ends only at the data chunk or through bad.
        for (;;) {
            uint8_t chunk[8];
            if (!in_.read(reinterpret_cast<char*>(chunk), 8)) bad("has no audio data");
            uint32_t size = le32(chunk + 4);
            if (!std::memcmp(chunk, "fmt ", 4)) {
                // At least 16 bytes are needed for the fields read below; the upper bound keeps a
                // corrupt size from allocating a huge buffer.
                if (size < 16 || size > 4096) bad("has a broken format chunk");
                std::vector<uint8_t> fmt(size);
                if (!in_.read(reinterpret_cast<char*>(fmt.data()), size)) bad("is truncated");
                format = le16(&fmt[0]);
                if (format == 0xFFFE && size >= 26) format = le16(&fmt[24]); // extensible: sub-format GUID
                vi_.nchannels = le16(&fmt[2]);
                vi_.audio_samples_per_second = int32_t(le32(&fmt[4]));
                bits = le16(&fmt[14]);
                haveFormat = true;
                // Chunk bodies are padded to an even length, so an odd size is followed by one pad
                // byte.
                if (size & 1) in_.seekg(1, std::ios::cur);
            } else if (!std::memcmp(chunk, "data", 4)) {
                if (!haveFormat) bad("has data before its format");
                // The samples start right after the data chunk header; chunks after it are never
                // read.
                dataStart_ = in_.tellg();
                dataSize_ = size;
                break;
            } else {
                // Unknown chunks are skipped together with their pad byte.
                in_.seekg(int64_t(size) + (size & 1), std::ios::cur);
            }
        }
        // Only integer PCM (format 1) at 8, 16, 24 or 32 bits and float (format 3) at 32 bits are
        // accepted.
        if (format == 1 && bits == 8) vi_.sample_type = SAMPLE_INT8;
        else if (format == 1 && bits == 16) vi_.sample_type = SAMPLE_INT16;
        else if (format == 1 && bits == 24) vi_.sample_type = SAMPLE_INT24;
        else if (format == 1 && bits == 32) vi_.sample_type = SAMPLE_INT32;
        else if (format == 3 && bits == 32) vi_.sample_type = SAMPLE_FLOAT;
        else bad("has an unsupported sample format");
        // This is checked after the sample type, so a zero channel count or rate fails even with a
        // supported format.
        if (vi_.nchannels <= 0 || vi_.audio_samples_per_second <= 0) bad("has a broken format chunk");
        // A streamed file may give a data size larger than the file.
        in_.seekg(0, std::ios::end);
        int64_t available = int64_t(in_.tellg()) - dataStart_;
        // 0xFFFFFFFF is taken as an unknown size: with data starting at byte 44 of a 1044-byte
        // file, the size becomes 1000.
        if (dataSize_ == 0xFFFFFFFFu || dataSize_ > available) dataSize_ = available;
        // Only whole sample frames count: 1000 bytes at 4 bytes a frame gives 250 samples, and a
        // partial frame at the end is dropped.
        vi_.num_audio_samples = dataSize_ / bytesPerAudioFrame(vi_);
    }

protected:
    FramePtr frame(int) override { fail("WavSource: the clip has no video"); }
    void audio(void* buffer, int64_t start, int64_t count) override
    {
        const int64_t frameBytes = bytesPerAudioFrame(vi_);
        // Clears the eof or fail state left by an earlier short read; otherwise the seek and read
        // would do nothing.
        in_.clear();
        in_.seekg(dataStart_ + start * frameBytes);
        in_.read(static_cast<char*>(buffer), count * frameBytes);
        int64_t got = in_.gcount();
        // Bytes the file could not supply are zeroed, so a request past the end returns silence.
        if (got < count * frameBytes) std::memset(static_cast<char*>(buffer) + got, 0, size_t(count * frameBytes - got));
    }

private:
    std::ifstream in_;
    int64_t dataStart_ = 0;
    int64_t dataSize_ = 0;
};

class JoinedAudioClip : public Clip {
public:
    // The audio format is taken from the first part, which joinAudio has checked against the rest;
    // the sample count is rebuilt below.
    explicit JoinedAudioClip(std::vector<ClipPtr> parts) : Clip(parts.front()->vi()), parts_(std::move(parts))
    {
        vi_.num_audio_samples = 0;
        for (const ClipPtr& p : parts_) {
            // starts_[i] is the total length of the parts before i: lengths 100 and 50 give starts
            // 0 and 100, and a total of 150.
            starts_.push_back(vi_.num_audio_samples);
            vi_.num_audio_samples += p->vi().num_audio_samples;
        }
    }

protected:
    FramePtr frame(int) override { fail("WavSource: the clip has no video"); }
    void audio(void* buffer, int64_t start, int64_t count) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t frameBytes = bytesPerAudioFrame(vi_);
        for (size_t i = 0; i < parts_.size(); ++i) {
            // Each part gives the overlap of the request with its own span. With the parts above,
            // start 90 and count 20 read part 0 samples 90..99 into output offset 0, then part 1
            // samples 0..9 into offset 10.
            int64_t from = std::max(start, starts_[i]);
            int64_t to = std::min(start + count, starts_[i] + parts_[i]->vi().num_audio_samples);
            if (from < to) parts_[i]->getAudio(out + (from - start) * frameBytes, from - starts_[i], to - from);
        }
    }

private:
    std::vector<ClipPtr> parts_;
    std::vector<int64_t> starts_;
};

} // namespace

ClipPtr openWav(const std::string& path) { return std::make_shared<WavClip>(path); }

ClipPtr joinAudio(const std::vector<ClipPtr>& parts)
{
    // parts must not be empty; the first part is the reference format.
    const VideoInfo& first = parts.front()->vi();
    for (const ClipPtr& p : parts) {
        const VideoInfo& vi = p->vi();
        if (vi.nchannels != first.nchannels || vi.sample_type != first.sample_type ||
            vi.audio_samples_per_second != first.audio_samples_per_second)
            fail("WavSource: the files have different audio formats");
    }
    // A single file is returned as it is, without a wrapper.
    if (parts.size() == 1) return parts.front();
    return std::make_shared<JoinedAudioClip>(parts);
}

} // namespace asif

#pragma once
#include <ffms.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace asif {

// Reaches a frame far from the current position with libavformat/libavcodec
// directly: it seeks to the key frame before the target and decodes only what
// the target needs, skipping the non-reference frames shown before it (FFMS2
// decodes every frame on the way).
//
// Frames are placed by time stamps. FFMS2's index stamps a track either with
// presentation stamps in display order (matroska, mp4, ...) or, in MPEG
// program and transport streams, with decoding stamps in decoding order, key
// frames marked at their decoding place. The key frame's packet is found by
// the matching stamp; from there a frame's display number is the key frame's
// plus the count of packets read since whose presentation stamps lie between
// the two. A frame is delivered only when that count says it is the target;
// anything unexpected makes get() give nullptr and the caller reads the frame
// the usual way.
//
// MPEG-1/2 video with decoding stamps is numbered from the pictures instead (in
// program streams many packets, key frames' too, carry no presentation stamp):
// a picture's display number is the decoding number of the first picture of
// its GOP plus its temporal reference. Counting starts at a picture with a
// presentation stamp, and every later stamp must agree with the count.
class JumpDecoder {
public:
    // nullptr when the file or its stamps don't allow it.
    // `track` is the FFMS2 track (a libavformat stream index).
    static std::unique_ptr<JumpDecoder> open(const std::string& path, int track, FFMS_Track* index);
    ~JumpDecoder();
    JumpDecoder(const JumpDecoder&) = delete;
    JumpDecoder& operator=(const JumpDecoder&) = delete;

    // Frame n in display order, as decoded (Data, Linesize, sizes and format filled in), or nullptr.
    // Valid until the next call.
    const FFMS_Frame* get(int n);
    // True when n is reached by decoding on from the last delivered frame (no seek).
    bool continuesTo(int n) const;
    int position() const { return position_; }

private:
    JumpDecoder() = default;
    bool seekToKeyFrame(int key);
    const FFMS_Frame* decodeUntil(int n);
    bool readPacket();   // the next packet of our stream into packet_; false at the end or on error
    bool notePacket();   // records packet_'s presentation stamp; false when it has none
    void numberPicture(); // sets packet_'s presentation stamp to its display number (picture numbering)
    int shownAt(int64_t pts) const; // display number of a presentation stamp (picture numbering), -1 if none
    int displayNumber(int64_t pts) const; // of a frame read since the anchor, -1 if unknown
    void closeLeading();                  // a frame shown after the key frame was read
    // With decoding stamps the key frame's display number waits for the frames shown before it.
    bool numbered() const { return !decodingStamps_ || pictureNumbers_ || !leadingOpen_; }
    int keyFrameAtOrBefore(int n) const;
    const FFMS_Frame* deliver(int n);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* picture_ = nullptr;
    int stream_ = -1;
    bool decodingStamps_ = false;   // the index holds decoding stamps (else presentation stamps)
    bool pictureNumbers_ = false;   // stamps are display numbers taken from MPEG-1/2 picture headers
    int decodeIndex_ = -1;          // decoding number of packet_ (picture numbering; -1 = not counting)
    int gopStart_ = -1;             // decoding number of the first picture of the current GOP
    int sinceGop_ = -1;             // pictures read since the last GOP header (-1 = none read)
    bool countLost_ = false;        // a stamp disagreed with the count (picture numbering)
    int stampDelay_ = 0;            // pictures decoded ahead of the one shown (picture numbering)
    std::vector<int64_t> stamps_;   // FFMS2's stamp of every frame, rising
    std::vector<int> keyFrames_;    // ascending, starting with 0
    int64_t frameDuration_ = 1;     // in stream units
    int longestGop_ = 1;            // frames
    int packetBudget_ = 0;          // packets one request may read before it gives up

    // Where counting starts: a frame whose display number is known, and the presentation
    // stamps (rising) of the packets read since, from the anchor's own on.
    int anchorNumber_ = -1;
    int64_t anchorPts_ = 0;
    std::vector<int64_t> readStamps_;
    int leading_ = 0;               // packets after the key frame shown before it
    bool leadingOpen_ = false;      // no packet shown after the key frame read yet
    int mostLeading_ = 0;           // most frames seen shown before their key frame (decoding stamps)

    int position_ = -1;             // last delivered frame; -1 = must seek
    bool draining_ = false;         // the decoder was sent the end of the stream
    bool havePacket_ = false;       // packet_ is still to be sent to the decoder
    FFMS_Frame frame_{};
};

} // namespace asif

#include "filters/source/jump_decoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace asif {

namespace {
// Forward distance still served by decoding on rather than seeking, when a key frame lies between.
constexpr int kDecodeOnDistance = 4;

// The MPEG-1/2 headers of a packet: whether a group of pictures starts in it, and the temporal
// reference of its picture (-1 when it has none, or pictures of different ones).
void pictureHeaders(const AVPacket& packet, bool& groupStarts, int& temporalReference)
{
    groupStarts = false;
    temporalReference = -1;
    const uint8_t* data = packet.data;
    for (int i = 0; i + 5 < packet.size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        if (data[i + 3] == 0xb8) {
            groupStarts = true;
        } else if (data[i + 3] == 0x00) { // both fields of a frame share the reference
            const int reference = (data[i + 4] << 2) | (data[i + 5] >> 6);
            if (temporalReference >= 0 && reference != temporalReference) {
                temporalReference = -1;
                return;
            }
            temporalReference = reference;
        }
    }
}
} // namespace

std::unique_ptr<JumpDecoder> JumpDecoder::open(const std::string& path, int track, FFMS_Track* index)
{
    std::unique_ptr<JumpDecoder> d(new JumpDecoder);
    const int frames = FFMS_GetNumFrames(index);
    if (frames < 2) return nullptr;
    d->stamps_.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const FFMS_FrameInfo* info = FFMS_GetFrameInfo(index, i);
        // Key frames are found by their stamps: each must be present and unique.
        if (info->OriginalPTS == AV_NOPTS_VALUE || (i > 0 && info->OriginalPTS <= d->stamps_.back())) return nullptr;
        d->stamps_.push_back(info->OriginalPTS);
        if (info->KeyFrame) d->keyFrames_.push_back(i);
    }
    if (d->keyFrames_.empty() || d->keyFrames_.front() != 0) d->keyFrames_.insert(d->keyFrames_.begin(), 0);
    for (size_t k = 0; k < d->keyFrames_.size(); ++k) {
        int end = k + 1 < d->keyFrames_.size() ? d->keyFrames_[k + 1] : frames;
        d->longestGop_ = std::max(d->longestGop_, end - d->keyFrames_[k]);
    }
    d->frameDuration_ = std::max<int64_t>(1, (d->stamps_.back() - d->stamps_.front()) / (frames - 1));
    // The packets between a seek point and a target: the margin before the key frame and two GOPs.
    d->packetBudget_ = 4 * d->longestGop_ + 64;

    if (avformat_open_input(&d->format_, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    // Program streams announce their streams only as their packets come.
    if (track < 0) return nullptr;
    if (unsigned(track) >= d->format_->nb_streams && avformat_find_stream_info(d->format_, nullptr) < 0)
        return nullptr;
    if (unsigned(track) >= d->format_->nb_streams) return nullptr;
    AVStream* stream = d->format_->streams[track];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return nullptr;
    if (stream->codecpar->codec_id == AV_CODEC_ID_NONE && avformat_find_stream_info(d->format_, nullptr) < 0)
        return nullptr;
    // FFMS2's stamps are in the stream's units (its time base counts milliseconds).
    const FFMS_TrackTimeBase* base = FFMS_GetTimeBase(index);
    if (base->Num * stream->time_base.den != base->Den * stream->time_base.num * 1000) return nullptr;
    for (unsigned i = 0; i < d->format_->nb_streams; ++i)
        if (int(i) != track) d->format_->streams[i]->discard = AVDISCARD_ALL;
    d->stream_ = track;

    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return nullptr;
    d->codec_ = avcodec_alloc_context3(decoder);
    if (!d->codec_ || avcodec_parameters_to_context(d->codec_, stream->codecpar) < 0) return nullptr;
    d->codec_->thread_count = 1;
    d->codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(d->codec_, decoder, nullptr) < 0) return nullptr;
    d->packet_ = av_packet_alloc();
    d->picture_ = av_frame_alloc();
    if (!d->packet_ || !d->picture_) return nullptr;

    // Which stamps the index holds shows on the first packet.
    if (!d->readPacket()) return nullptr;
    if (d->packet_->pts == d->stamps_.front()) d->decodingStamps_ = false;
    else if (d->packet_->dts == d->stamps_.front()) d->decodingStamps_ = true;
    else return nullptr;
    const AVCodecID codec = stream->codecpar->codec_id;
    if (d->decodingStamps_ && (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO)) {
        // A picture shown at a decoding stamp of the index is `stampDelay_` pictures before the one decoded there.
        bool groupStarts = false;
        int reference = -1;
        pictureHeaders(*d->packet_, groupStarts, reference);
        d->stampDelay_ = 0;
        const int shown = d->packet_->pts == AV_NOPTS_VALUE ? -1 : d->shownAt(d->packet_->pts);
        d->stampDelay_ = shown - reference;
        d->pictureNumbers_ = groupStarts && reference >= 0 && shown >= 0 && d->stampDelay_ >= 0;
    }
    av_packet_unref(d->packet_);
    return d;
}

JumpDecoder::~JumpDecoder()
{
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

int JumpDecoder::keyFrameAtOrBefore(int n) const
{
    return *(std::upper_bound(keyFrames_.begin(), keyFrames_.end(), n) - 1); // keyFrames_ starts with 0
}

bool JumpDecoder::continuesTo(int n) const
{
    if (position_ < 0 || draining_ || n <= position_) return false;
    return keyFrameAtOrBefore(n) <= position_ || n - position_ <= kDecodeOnDistance;
}

const FFMS_Frame* JumpDecoder::get(int n)
{
    if (n < 0 || size_t(n) >= stamps_.size()) return nullptr;
    if (n == position_) return &frame_;
    const FFMS_Frame* f = nullptr;
    if (continuesTo(n)) {
        f = decodeUntil(n);
    } else {
        // With decoding stamps the frames of an open GOP shown before its key frame sit at the
        // key frame's place in the index: they are reached from the key frame before.
        int start = keyFrameAtOrBefore(n);
        if (n - start < mostLeading_ && start > 0) start = keyFrameAtOrBefore(start - 1);
        for (int key = start, tries = 0; !f && tries < 2; key = keyFrameAtOrBefore(key - 1), ++tries) {
            if (!seekToKeyFrame(key)) break;
            f = decodeUntil(n);
            if (f || !numbered() || n >= anchorNumber_ || key == 0) break;
        }
    }
    if (!f) position_ = -1;
    return f;
}

bool JumpDecoder::readPacket()
{
    for (;;) {
        av_packet_unref(packet_);
        if (av_read_frame(format_, packet_) < 0) return false;
        if (packet_->stream_index != stream_) continue;
        if (pictureNumbers_) numberPicture();
        return true;
    }
}

int JumpDecoder::shownAt(int64_t pts) const
{
    auto at = std::lower_bound(stamps_.begin(), stamps_.end(), pts);
    return at != stamps_.end() && *at == pts ? int(at - stamps_.begin()) - stampDelay_ : -1;
}

void JumpDecoder::numberPicture()
{
    // Decoding stamps guessed by libavformat after a seek are not trusted; presentation stamps
    // read from the stream are, and each must agree with the count.
    const int64_t stamp = packet_->pts;
    packet_->pts = AV_NOPTS_VALUE;
    if (countLost_) return;
    bool groupStarts = false;
    int reference = -1;
    pictureHeaders(*packet_, groupStarts, reference);
    sinceGop_ = groupStarts ? 0 : sinceGop_ >= 0 ? sinceGop_ + 1 : -1;
    if (decodeIndex_ >= 0) ++decodeIndex_;
    if (groupStarts && decodeIndex_ >= 0) gopStart_ = decodeIndex_;
    if (reference < 0 || sinceGop_ < 0) return;
    if (stamp != AV_NOPTS_VALUE) {
        const int shown = shownAt(stamp);
        if (decodeIndex_ < 0 && shown >= reference) {
            gopStart_ = shown - reference;
            decodeIndex_ = gopStart_ + sinceGop_;
        } else if (shown < 0 || shown != gopStart_ + reference) {
            countLost_ = true; // nothing more is numbered until the next seek
            return;
        }
    }
    if (decodeIndex_ >= 0) packet_->pts = gopStart_ + reference;
}

// Leaves packet_ holding the key frame's packet (not yet sent), the decoder empty, counting anchored there.
bool JumpDecoder::seekToKeyFrame(int key)
{
    const int64_t stamp = stamps_[size_t(key)];
    position_ = -1;
    havePacket_ = false;
    // The key frame's packet comes before the time it is shown: seek a little earlier, then
    // from further back if the seek still landed after it.
    const int64_t margins[] = {3 * frameDuration_, (3 + 2 * int64_t(longestGop_)) * frameDuration_};
    for (int64_t margin : margins) {
        if (av_seek_frame(format_, stream_, stamp - margin, AVSEEK_FLAG_BACKWARD) < 0) continue;
        avcodec_flush_buffers(codec_);
        draining_ = false;
        decodeIndex_ = gopStart_ = sinceGop_ = -1;
        countLost_ = false;
        for (int budget = packetBudget_; budget > 0 && readPacket(); --budget) {
            const bool atKey = pictureNumbers_ ? decodeIndex_ == key
                                               : (decodingStamps_ ? packet_->dts : packet_->pts) == stamp;
            if (atKey) {
                if (pictureNumbers_ && gopStart_ != key) return false; // the key frame must open a GOP
                if (!(packet_->flags & AV_PKT_FLAG_KEY) || packet_->pts == AV_NOPTS_VALUE) return false;
                anchorNumber_ = pictureNumbers_ ? int(packet_->pts) : key;
                if (pictureNumbers_) mostLeading_ = std::max(mostLeading_, anchorNumber_ - key);
                anchorPts_ = packet_->pts;
                readStamps_.assign(1, anchorPts_);
                leading_ = 0;
                leadingOpen_ = true;
                havePacket_ = true;
                return true;
            }
            const bool passed = pictureNumbers_ ? decodeIndex_ > key
                                                : (packet_->dts != AV_NOPTS_VALUE && packet_->dts > stamp) ||
                                                      ((packet_->flags & AV_PKT_FLAG_KEY) &&
                                                       packet_->pts != AV_NOPTS_VALUE && packet_->pts > stamp);
            if (passed) break;
        }
    }
    return false;
}

bool JumpDecoder::notePacket()
{
    const int64_t pts = packet_->pts;
    if (pts == AV_NOPTS_VALUE) return false;
    if (pts < anchorPts_) {
        // Shown before the key frame: only right after it, before the first frame shown after it.
        if (!leadingOpen_) return false;
        ++leading_;
        return true;
    }
    if (leadingOpen_) closeLeading();
    auto at = std::lower_bound(readStamps_.begin(), readStamps_.end(), pts);
    if (at != readStamps_.end() && *at == pts) return false;
    readStamps_.insert(at, pts);
    return true;
}

void JumpDecoder::closeLeading()
{
    leadingOpen_ = false;
    if (!decodingStamps_ || pictureNumbers_) return;
    anchorNumber_ += leading_;
    mostLeading_ = std::max(mostLeading_, leading_);
}

int JumpDecoder::displayNumber(int64_t pts) const
{
    if (!numbered()) return -1;
    auto at = std::lower_bound(readStamps_.begin(), readStamps_.end(), pts);
    return at != readStamps_.end() && *at == pts ? anchorNumber_ + int(at - readStamps_.begin()) : -1;
}

const FFMS_Frame* JumpDecoder::decodeUntil(int n)
{
    for (int budget = packetBudget_;;) {
        if (numbered() && n < anchorNumber_) return nullptr; // shown before the key frame
        int r = avcodec_receive_frame(codec_, picture_);
        if (r == 0) {
            const int64_t pts = picture_->pts;
            if (pts != AV_NOPTS_VALUE && pts < anchorPts_) continue; // shown before the anchor
            int shown = pts == AV_NOPTS_VALUE ? -1 : displayNumber(pts);
            if (shown == n) return decodingStamps_ || stamps_[size_t(n)] == pts ? deliver(n) : nullptr;
            if (shown < 0 || shown > n) return nullptr; // unknown, or the target was not among the frames
            continue;
        }
        if (r != AVERROR(EAGAIN)) return nullptr; // the end, or a decoder failure
        if (!havePacket_) {
            if (--budget < 0) return nullptr;
            if (!readPacket()) {
                if (leadingOpen_) closeLeading();
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (!notePacket()) return nullptr;
        }
        havePacket_ = false;
        // Frames shown before the target are needed only as references. A non-reference frame
        // follows every frame shown before it, so its number from the packets read so far is exact.
        const int number = displayNumber(packet_->pts);
        const bool before = packet_->pts < anchorPts_ || (number >= 0 && number < n);
        codec_->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        if (avcodec_send_packet(codec_, packet_) == AVERROR(EAGAIN)) havePacket_ = true; // after the waiting frames
        else av_packet_unref(packet_); // a damaged packet is passed over, as in linear decoding
    }
}

const FFMS_Frame* JumpDecoder::deliver(int n)
{
    // Counting goes on from the delivered frame.
    position_ = n;
    anchorNumber_ = n;
    anchorPts_ = picture_->pts;
    readStamps_.erase(readStamps_.begin(), std::lower_bound(readStamps_.begin(), readStamps_.end(), anchorPts_));
    for (int i = 0; i < 4; ++i) {
        frame_.Data[i] = picture_->data[i];
        frame_.Linesize[i] = picture_->linesize[i];
    }
    frame_.EncodedWidth = frame_.ScaledWidth = picture_->width;
    frame_.EncodedHeight = frame_.ScaledHeight = picture_->height;
    frame_.EncodedPixelFormat = frame_.ConvertedPixelFormat = picture_->format;
    frame_.KeyFrame = picture_->key_frame;
    frame_.RepeatPict = picture_->repeat_pict;
    frame_.InterlacedFrame = picture_->interlaced_frame;
    frame_.TopFieldFirst = picture_->top_field_first;
    frame_.PictType = av_get_picture_type_char(picture_->pict_type);
    return &frame_;
}

} // namespace asif

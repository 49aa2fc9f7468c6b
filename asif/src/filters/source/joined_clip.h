#pragma once
#include "core/clip.h"

#include <string>
#include <vector>

namespace asif {

// Source pieces played one after the other; each piece's audio is padded or
// cut to its video length, so that sound stays with its pictures.
class JoinedClip : public Clip {
public:
    // Pieces must share size, pixel type and audio format; the first gives the frame rate.
    // `function` names the caller in error messages.
    static ClipPtr join(const std::string& function, std::vector<ClipPtr> pieces);

protected:
    FramePtr frame(int n) override;
    bool parity(int n) override;
    void audio(void* buffer, int64_t start, int64_t count) override;

private:
    JoinedClip(const VideoInfo& vi, std::vector<ClipPtr> pieces);
    size_t pieceOfFrame(int n) const;

    std::vector<ClipPtr> pieces_;
    std::vector<int> firstFrame_;        // of each piece, plus the total at the end
    std::vector<int64_t> firstSample_;   // of each piece, plus the total at the end
};

} // namespace asif

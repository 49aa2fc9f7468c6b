#pragma once
#include <ffms.h>

#include <memory>
#include <string>

namespace asif::ffms {

// Initialises FFMS2 once per process (quiet logging: errors come back as messages).
void initialize();

// An FFMS_ErrorInfo with its own buffer.
class ErrorInfo {
public:
    ErrorInfo();
    FFMS_ErrorInfo* get() { return &info_; }
    // The library's message, made safe for the engine's error texts.
    std::string message() const;
    int subType() const { return info_.SubType; }

private:
    char buffer_[1024];
    FFMS_ErrorInfo info_;
};

struct IndexDeleter {
    void operator()(FFMS_Index* index) const { FFMS_DestroyIndex(index); }
};
struct VideoSourceDeleter {
    void operator()(FFMS_VideoSource* source) const { FFMS_DestroyVideoSource(source); }
};
struct AudioSourceDeleter {
    void operator()(FFMS_AudioSource* source) const { FFMS_DestroyAudioSource(source); }
};
using IndexPtr = std::unique_ptr<FFMS_Index, IndexDeleter>;
using VideoSourcePtr = std::unique_ptr<FFMS_VideoSource, VideoSourceDeleter>;
using AudioSourcePtr = std::unique_ptr<FFMS_AudioSource, AudioSourceDeleter>;

// Error texts never carry the word the editor looks for in locations.
std::string withoutLineWord(std::string text);

} // namespace asif::ffms

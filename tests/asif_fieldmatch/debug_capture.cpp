/*
 * Collects the engine's debug lines while a DebugCapture exists: it registers a static sink with
 * itself as context, unregisters on destruction, and copies the lines under a mutex.
 */
#include "debug_capture.h"

#include <asif/asif.h>

namespace fieldmatch_test {

DebugCapture::DebugCapture() { asif_set_debug_sink(&DebugCapture::sink, this); }

DebugCapture::~DebugCapture() { asif_set_debug_sink(nullptr, nullptr); }

std::vector<std::string> DebugCapture::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

void DebugCapture::sink(const char* line, void* context)
{
    auto* self = static_cast<DebugCapture*>(context);
    std::lock_guard lock(self->mutex_);
    self->lines_.emplace_back(line);
}

} // namespace fieldmatch_test

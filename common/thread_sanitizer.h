#pragma once
// Hand-overs between threads that ThreadSanitizer cannot see, marked for it:
// synchronisation inside Qt, which is not built with it (QThread::wait() on a
// thread that has finished returns through Qt's own mutex). Nothing in other
// builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace vshared {

// What this thread did so far happens before a later TakeOver(token).
inline void HandOver([[maybe_unused]] void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#endif
}

inline void TakeOver([[maybe_unused]] void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#endif
}

} // namespace vshared

#pragma once

// Hand-overs the thread checker cannot see for itself. Debian's Qt is not built for it, so a
// task queued on a QThreadPool reaches its worker through locks inside Qt's libraries, and the
// checker would take everything the task reads of its object for a race. The queueing thread
// marks the object handed over, the worker marks it taken over before touching it. Outside a
// thread-checked build both are nothing.

#if defined(__SANITIZE_THREAD__)
#define ZT_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZT_THREAD_CHECKED 1
#endif
#endif

#ifdef ZT_THREAD_CHECKED
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadCheckerHints {

inline void handedOver(const void *object)
{
#ifdef ZT_THREAD_CHECKED
    __tsan_release(const_cast<void *>(object));
#else
    (void)object;
#endif
}

inline void takenOver(const void *object)
{
#ifdef ZT_THREAD_CHECKED
    __tsan_acquire(const_cast<void *>(object));
#else
    (void)object;
#endif
}

} // namespace ThreadCheckerHints

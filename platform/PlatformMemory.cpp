#include "PlatformMemory.h"

#include <cstdlib>
#include <vector>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#define ZT_GLIBC_HEAP 1
#endif

namespace {

thread_local qint64 t_prepared = 0;

#ifdef ZT_GLIBC_HEAP
// Below glibc's threshold for serving a request by a mapping of its own (128 KiB at
// first), so that every step comes from the thread's heap.
constexpr size_t kStep = 120 * 1024;
#endif

} // namespace

void PlatformMemory::prepareThreadHeap(qint64 bytes)
{
    if (bytes <= t_prepared)
        return;
    const qint64 wanted = qMin(bytes, kMaxPreparedBytes) - t_prepared;
    if (wanted <= 0)
        return;
#ifdef ZT_GLIBC_HEAP
    // Taking the steps grows the heap; freeing them leaves the grown range to the thread's
    // next allocations. The range is not offered huge pages: the memory a collection frees
    // goes back to the system (releaseFreedMemory), which splits such pages, and every page
    // of the range touched again afterwards made the kernel look for a free 2 MiB page first,
    // compacting memory to find one: on a busy machine each template applied at a hundred
    // thousand items took longer than the one before, up to five times the first.
    std::vector<void *> steps;
    steps.reserve(size_t(wanted / qint64(kStep)) + 1);
    for (qint64 done = 0; done < wanted; done += qint64(kStep)) {
        void *p = std::malloc(kStep);
        if (!p)
            break;
        steps.push_back(p);
    }
    for (void *p : steps)
        std::free(p);
    t_prepared += qint64(steps.size() * kStep);
#else
    t_prepared += wanted;
#endif
}

void PlatformMemory::releaseFreedMemory()
{
#ifdef ZT_GLIBC_HEAP
    malloc_trim(0);
#endif
}

qint64 PlatformMemory::preparedBytes()
{
    return t_prepared;
}

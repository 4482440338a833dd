#include "PlatformMemory.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#define ZT_GLIBC_HEAP 1
#endif

namespace {

thread_local qint64 t_prepared = 0;

#ifdef ZT_GLIBC_HEAP
// Below glibc's threshold for serving a request by a mapping of its own (128 KiB at
// first), so that every step comes from the thread's heap.
constexpr size_t kStep = 120 * 1024;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// Offers huge pages on the whole 2 MiB pieces of [from, to).
void adviseHugePages(uintptr_t from, uintptr_t to)
{
    from = (from + kHugePage - 1) & ~(kHugePage - 1);
    to &= ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}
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
    // next allocations. Only runs of steps that lie end to end are advised: they are this
    // heap's and nothing else's.
    std::vector<uintptr_t> steps;
    steps.reserve(size_t(wanted / qint64(kStep)) + 1);
    for (qint64 done = 0; done < wanted; done += qint64(kStep)) {
        void *p = std::malloc(kStep);
        if (!p)
            break;
        steps.push_back(reinterpret_cast<uintptr_t>(p));
    }
    size_t runStart = 0;
    for (size_t i = 1; i <= steps.size(); ++i) {
        // A step's chunk holds its header too: a gap of a few dozen bytes is end to end.
        const bool joined = i < steps.size() && steps[i] > steps[i - 1] && steps[i] - steps[i - 1] < kStep + 64;
        if (!joined) {
            if (i - runStart > 1)
                adviseHugePages(steps[runStart], steps[i - 1] + kStep);
            runStart = i;
        }
    }
    for (uintptr_t p : steps)
        std::free(reinterpret_cast<void *>(p));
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

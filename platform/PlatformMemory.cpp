#include "PlatformMemory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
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

// glibc gives the free end (the top) of a thread's heap back to the system only while freeing
// a block of 64 KiB or more into that heap, and only when the top is larger than its trim
// threshold, which it raises as large mapped blocks are freed (to 56 MiB after a 100,000-item
// collection opened). malloc_trim hands back free blocks inside every heap but never a thread
// heap's top. So the heaps of the threads that read a collection kept up to 18 MiB each, 60 to
// 70 MiB in all, after every item was deleted. Each such heap holds a small block of ours
// (a handle); growing it past 64 KiB and shrinking it back frees that much into its heap, which
// has glibc look at the heap's top again, with the threshold low for that moment.
//
// The handle is larger than the blocks (up to 1,032 bytes) glibc keeps at hand for each
// thread, whichever heap they came from, so that it comes from the thread's own heap.
constexpr size_t kHandleBytes = 2048;
constexpr size_t kHandleGrown = 96 * 1024; // past 64 KiB, below the 128 KiB glibc maps on its own
// Where glibc's thread heaps start (each on a boundary of its largest size, 64 MiB): one
// handle for each.
constexpr std::uintptr_t kHeapAlignment = std::uintptr_t(64) << 20;
// The trim threshold while the tops are handed back (glibc's own first value); afterwards the
// two thresholds stay where glibc's own adjustment ends when it has raised them as far as it
// goes (which a 100,000-item open nearly does by itself: 28 and 56 MiB): setting one ends
// that adjustment for good.
constexpr int kTrimThresholdWhileReleasing = 128 * 1024;
constexpr int kMmapThresholdAfter = 32 << 20;
constexpr int kTrimThresholdAfter = 64 << 20;

struct HeapHandle
{
    std::uintptr_t heap;
    void *block;
};

std::mutex &handleMutex()
{
    static std::mutex m;
    return m;
}

// Kept to the process's end: a thread may still take a handle while the program ends.
std::vector<HeapHandle> &handles()
{
    static auto *h = new std::vector<HeapHandle>;
    return *h;
}

thread_local bool t_handleTaken = false;

// The calling thread's heap gets a handle, unless it has one already (a thread that ended
// leaves its heap to a later thread).
void takeHandle()
{
    if (t_handleTaken)
        return;
    t_handleTaken = true;
    void *block = std::malloc(kHandleBytes);
    if (!block)
        return;
    const std::uintptr_t heap = reinterpret_cast<std::uintptr_t>(block) & ~(kHeapAlignment - 1);
    std::lock_guard<std::mutex> lock(handleMutex());
    for (const HeapHandle &h : handles()) {
        if (h.heap == heap) {
            std::free(block);
            return;
        }
    }
    handles().push_back({heap, block});
}

// Has glibc hand back the free top of every heap that holds a handle.
void releaseHeapTops()
{
    std::lock_guard<std::mutex> lock(handleMutex());
    if (handles().empty())
        return;
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdWhileReleasing);
    for (HeapHandle &h : handles()) {
        // A block resized stays with the thread heap that holds it, wherever the new room is.
        if (void *grown = std::realloc(h.block, kHandleGrown)) {
            h.block = grown;
            if (void *shrunk = std::realloc(h.block, kHandleBytes))
                h.block = shrunk;
        }
    }
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdAfter);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdAfter);
}
#endif

} // namespace

void PlatformMemory::prepareThreadHeap(qint64 bytes)
{
#ifdef ZT_GLIBC_HEAP
    if (bytes > 0)
        takeHandle();
#endif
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
    releaseHeapTops();
#endif
}

qint64 PlatformMemory::preparedBytes()
{
    return t_prepared;
}

#pragma once

#include <QtGlobal>

// Memory of the process as the operating system hands it out.
class PlatformMemory
{
public:
    // Readies the calling thread's heap for about `bytes` of small allocations that follow at
    // once (a thread about to build a large part of a collection). On Linux with glibc a
    // thread's heap otherwise grows a page at a time, each step a call that holds the whole
    // process's address space: the heap is grown here in large steps instead. Elsewhere it
    // does nothing. Growth already made by the thread counts; beyond kMaxPreparedBytes
    // nothing more is prepared.
    static void prepareThreadHeap(qint64 bytes);

    static constexpr qint64 kMaxPreparedBytes = qint64(60) << 20;

    // Hands back to the system the pages of the memory freed in every heap of the process.
    // A collection read in place of another frees the old one's hundreds of thousands of small
    // blocks all over the heaps, between blocks still in use, and glibc keeps those pages
    // resident for later allocations; here they go (the address ranges stay). Takes a few
    // milliseconds for a few hundred megabytes. Nothing where the heap is not glibc's.
    // The free end of every heap that a thread prepared goes too; from the first time one
    // does, glibc's thresholds for mapping and trimming stay at the highest values that it
    // would raise them to itself.
    static void releaseFreedMemory();

    // Bytes the calling thread has prepared so far (for tests).
    static qint64 preparedBytes();
};

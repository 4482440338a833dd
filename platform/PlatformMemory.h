#pragma once

#include <QtGlobal>

// Memory of the process as the operating system hands it out.
class PlatformMemory
{
public:
    // Readies the calling thread's heap for about `bytes` of small allocations that follow at
    // once (a thread about to build a large part of a collection). On Linux with glibc a
    // thread's heap otherwise grows a page at a time, each step a call that holds the whole
    // process's address space, and every new page costs a fault of its own: the heap is
    // grown here in large steps and the grown range is offered transparent huge pages, so
    // the memory then arrives in 2 MiB pieces. Elsewhere, or when the heap does not grow in
    // one piece, it does nothing. Growth already made by the thread counts; beyond
    // kMaxPreparedBytes nothing more is prepared.
    static void prepareThreadHeap(qint64 bytes);

    static constexpr qint64 kMaxPreparedBytes = qint64(60) << 20;

    // Bytes the calling thread has prepared so far (for tests).
    static qint64 preparedBytes();
};

#pragma once

#include <cerrno>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

// A file system whose lock service does not answer (an NFS home without its lock daemon): while
// a RefusingLocks lives, every flock() of the process fails with ENOLCK. Include this header in
// one source file of a test only: it puts its own flock() before the C library's.
namespace RefusingLocksState {
inline int &refusals()
{
    static int count = 0;
    return count;
}
} // namespace RefusingLocksState

extern "C" int flock(int fd, int operation) noexcept
{
    if (RefusingLocksState::refusals() > 0) {
        errno = ENOLCK;
        return -1;
    }
    return int(::syscall(SYS_flock, fd, operation));
}

class RefusingLocks
{
public:
    RefusingLocks() { ++RefusingLocksState::refusals(); }
    ~RefusingLocks() { --RefusingLocksState::refusals(); }
    RefusingLocks(const RefusingLocks &) = delete;
    RefusingLocks &operator=(const RefusingLocks &) = delete;
};

// The caller's last-error value kept across work that would change it: a record written, or a
// handle or memory let go after the call whose error the caller reads next.
//   KeepingLastError(work)   runs work() and leaves the last error as it was before
#pragma once
#include <windows.h>

template <typename Work>
inline void KeepingLastError(Work work)
{
    DWORD kept = GetLastError();
    work();
    SetLastError(kept);
}

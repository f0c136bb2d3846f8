// SPDX-License-Identifier: MIT
// How a failing export reports why: the thread's last error, set as the very
// last step, after every release that might itself touch it.
#pragma once

#include <windows.h>

namespace orvane {

template <typename Result>
Result Failed(DWORD code, Result result)
{
    SetLastError(code);
    return result;
}

// Boolean parameters arrive in 32-bit slots of which only the low byte counts.
inline bool LowByteSet(BOOL value)
{
    return (static_cast<unsigned>(value) & 0xFFu) != 0;
}

}  // namespace orvane

// SPDX-License-Identifier: MIT
// The object a window of the kit was created for: CreateWindowExA's last
// argument, kept in GWLP_USERDATA from WM_NCCREATE on. For window procedures.
#pragma once

#include <windows.h>

namespace orvane_test {

template <typename Object>
Object* CreatedFor(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    return reinterpret_cast<Object*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace orvane_test

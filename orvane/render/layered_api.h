// SPDX-License-Identifier: MIT
// LayeredApi: the run-time binding of USER32's two layered-window functions,
// and of UpdateLayeredWindowIndirect, which uploads only a changed rectangle
// where the system has it. They are looked up by name so that the library
// also loads on a system that lacks them; without the first two a controller
// picks the emulated renderer, without the third a changed rectangle is
// uploaded as a whole image. Each binding holds its own reference on USER32
// and releases it when destroyed.
#pragma once

#include <windows.h>

namespace orvane {

class LayeredApi {
public:
    using SetLayeredWindowAttributesProc = BOOL(WINAPI*)(HWND window, COLORREF key, BYTE alpha,
                                                         DWORD flags);
    using UpdateLayeredWindowProc = BOOL(WINAPI*)(HWND window, HDC destination,
                                                  POINT* destinationPoint, SIZE* size, HDC source,
                                                  POINT* sourcePoint, COLORREF key,
                                                  BLENDFUNCTION* blend, DWORD flags);
    using UpdateLayeredWindowIndirectProc = BOOL(WINAPI*)(HWND window, const UPDATELAYEREDWINDOWINFO* info);

    // LoadLibraryA("USER32.DLL"), then the three functions by name.
    LayeredApi();
    // FreeLibrary of the module, when it was loaded.
    ~LayeredApi();
    LayeredApi(const LayeredApi&) = delete;
    LayeredApi& operator=(const LayeredApi&) = delete;

    HMODULE module = nullptr;  // null when the load failed
    bool available = false;    // the first two entry points were found
    SetLayeredWindowAttributesProc setLayeredWindowAttributes = nullptr;
    UpdateLayeredWindowProc updateLayeredWindow = nullptr;
    UpdateLayeredWindowIndirectProc updateLayeredWindowIndirect = nullptr;  // optional
};

}  // namespace orvane

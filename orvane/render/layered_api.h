// LayeredApi: the run-time binding of USER32's two layered-window functions.
// They are looked up by name so that the library also loads on a system that
// lacks them; a controller then picks the emulated renderer. Each binding
// holds its own reference on USER32 and releases it when destroyed.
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

    // LoadLibraryA("USER32.DLL"), then both functions by name.
    LayeredApi();
    // FreeLibrary of the module, when it was loaded.
    ~LayeredApi();
    LayeredApi(const LayeredApi&) = delete;
    LayeredApi& operator=(const LayeredApi&) = delete;

    HMODULE module = nullptr;  // null when the load failed
    bool available = false;    // both entry points were found
    SetLayeredWindowAttributesProc setLayeredWindowAttributes = nullptr;
    UpdateLayeredWindowProc updateLayeredWindow = nullptr;
};

}  // namespace orvane

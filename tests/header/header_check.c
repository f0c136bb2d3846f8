/* orvane.h alone, as each kind of caller compiles it. Every export is taken
 * into a pointer of the type callers rely on, so a changed parameter, result
 * or calling convention fails to compile. Included twice: the guard holds. */
#include <orvane.h>
#include <orvane.h>

struct orvane_exports {
    HTALVOWINDOW (WINAPI *openWindow)(HWND, UINT);
    void (WINAPI *closeWindow)(HTALVOWINDOW *);
    BOOL (WINAPI *updateWindow)(HTALVOWINDOW, UINT, WPARAM, LPARAM, LRESULT *);
    BOOL (WINAPI *setImage)(HTALVOWINDOW, HTALVOBITMAP, BOOL, COLORREF, BOOL, BYTE);
    HTALVOBITMAP (WINAPI *openBitmap)(int, int);
    void (WINAPI *closeBitmap)(HTALVOBITMAP *);
    HBITMAP (WINAPI *bitmapHandle)(HTALVOBITMAP);
    HDC (WINAPI *deviceContext)(HTALVOBITMAP);
    BITMAPINFO *(WINAPI *bitmapInfo)(HTALVOBITMAP);
    void *(WINAPI *bits)(HTALVOBITMAP);
    int (WINAPI *width)(HTALVOBITMAP);
    int (WINAPI *height)(HTALVOBITMAP);
    int (WINAPI *stride)(HTALVOBITMAP);
    void *(WINAPI *scanLine)(HTALVOBITMAP, int);
    BOOL (WINAPI *setPreferredPath)(HTALVOWINDOW, DWORD);
    DWORD (WINAPI *getPath)(HTALVOWINDOW);
    BOOL (WINAPI *setFitToImage)(HTALVOWINDOW, BOOL);
    HTALVOWINDOW (WINAPI *openWindowEx)(HWND, UINT, DWORD);
    HTALVOBITMAP (WINAPI *openFile)(LPCWSTR);
    HTALVOBITMAP (WINAPI *openMemory)(const void *, DWORD);
    BOOL (WINAPI *premultiply)(HTALVOBITMAP);
    BOOL (WINAPI *setAlpha)(HTALVOBITMAP, const RECT *, BYTE);
};

extern const struct orvane_exports orvane_header_exports;
const struct orvane_exports orvane_header_exports = {
    OpenTalvoWindow,
    CloseTalvoWindow,
    UpdateTalvoWindow,
    SetLayeredImage,
    OpenTalvoBitmap,
    CloseTalvoBitmap,
    GetLayeredImageBitmapHandle,
    GetLayeredImageDeviceContextHandle,
    GetLayeredImageBitmapInfo,
    GetLayeredImageBits,
    GetLayeredImageWidth,
    GetLayeredImageHeight,
    GetLayeredImageStride,
    GetLayeredImageScanLine,
    SetTalvoWindowPreferredPath,
    GetTalvoWindowPath,
    SetTalvoWindowFitToImage,
    OpenTalvoWindowEx,
    OpenTalvoBitmapFromFile,
    OpenTalvoBitmapFromMemory,
    PremultiplyLayeredImage,
    SetLayeredImageAlpha
};

extern const DWORD orvane_header_open_flags;
const DWORD orvane_header_open_flags = TALVO_OPEN_SUBCLASS;

/* The path constants are plain integer constants, usable in switch labels. */
extern int orvane_header_path_is_known(DWORD path);
int orvane_header_path_is_known(DWORD path)
{
    switch (path) {
    case TALVO_PATH_NONE:
    case TALVO_PATH_LAYERED:
    case TALVO_PATH_EMULATED:
        return 1;
    default:
        return 0;
    }
}

/* SPDX-License-Identifier: MIT */
/* orvane.h alone, as each kind of caller compiles it. Every export is taken
 * into a pointer of the type callers rely on, so a changed parameter, result
 * or calling convention fails to compile, and so does a PFN_ type that does
 * not match its function. Included twice: the guard holds. */
#include <orvane.h>
#include <orvane.h>

/* Proves at compile time that the public header agrees with the types callers rely on; the tables
   are built from function addresses and no export is called. This first table spells each
   signature out by hand, and a second one further down holds the same exports under the header's
   own PFN_ types. Since one function must fit both entries, a PFN_ type is held to the handwritten
   signature too. The rest uses the header's macros and constants where only integer constants are
   allowed: in #if, in file-scope initialisers and as switch labels. */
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
    DWORD (WINAPI *version)(void);
    BOOL (WINAPI *updateRect)(HTALVOWINDOW, const RECT *);
    BOOL (WINAPI *setInput)(HTALVOWINDOW, DWORD);
};

/* In C++ a const object at namespace scope has internal linkage unless declared extern first. This
   declaration gives the table external linkage in both languages, so it is kept as a real object
   with real references to the functions. */
extern const struct orvane_exports orvane_header_exports;
/* The initialisers are positional, so entry n must be the function meant for member n. A new
   export needs its member and its entry at the same place in both lists. The compiler catches a
   swap only where the types differ: width, height and stride share one signature, so exchanging
   those would still compile. */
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
    SetLayeredImageAlpha,
    GetOrvaneVersion,
    UpdateLayeredImageRect,
    SetTalvoWindowInput
};

/* What a program that loads the DLL itself declares, one PFN_ per export,
 * each taking its function. */
struct orvane_loaded_exports {
    /* The members follow the same order as orvane_exports, which lets the two initialiser lists be
       compared entry by entry. */
    PFN_OpenTalvoWindow openTalvoWindow;
    PFN_CloseTalvoWindow closeTalvoWindow;
    PFN_UpdateTalvoWindow updateTalvoWindow;
    PFN_SetLayeredImage setLayeredImage;
    PFN_OpenTalvoBitmap openTalvoBitmap;
    PFN_CloseTalvoBitmap closeTalvoBitmap;
    PFN_GetLayeredImageBitmapHandle getLayeredImageBitmapHandle;
    PFN_GetLayeredImageDeviceContextHandle getLayeredImageDeviceContextHandle;
    PFN_GetLayeredImageBitmapInfo getLayeredImageBitmapInfo;
    PFN_GetLayeredImageBits getLayeredImageBits;
    PFN_GetLayeredImageWidth getLayeredImageWidth;
    PFN_GetLayeredImageHeight getLayeredImageHeight;
    PFN_GetLayeredImageStride getLayeredImageStride;
    PFN_GetLayeredImageScanLine getLayeredImageScanLine;
    PFN_SetTalvoWindowPreferredPath setTalvoWindowPreferredPath;
    PFN_GetTalvoWindowPath getTalvoWindowPath;
    PFN_SetTalvoWindowFitToImage setTalvoWindowFitToImage;
    PFN_OpenTalvoWindowEx openTalvoWindowEx;
    PFN_OpenTalvoBitmapFromFile openTalvoBitmapFromFile;
    PFN_OpenTalvoBitmapFromMemory openTalvoBitmapFromMemory;
    PFN_PremultiplyLayeredImage premultiplyLayeredImage;
    PFN_SetLayeredImageAlpha setLayeredImageAlpha;
    PFN_GetOrvaneVersion getOrvaneVersion;
    PFN_UpdateLayeredImageRect updateLayeredImageRect;
    PFN_SetTalvoWindowInput setTalvoWindowInput;
};

extern const struct orvane_loaded_exports orvane_header_loaded_exports;
/* Here the functions are written with an explicit &, in the table above without. Both forms give
   the same pointer, so the header's declarations are exercised in either spelling a caller may
   use. */
const struct orvane_loaded_exports orvane_header_loaded_exports = {
    &OpenTalvoWindow,
    &CloseTalvoWindow,
    &UpdateTalvoWindow,
    &SetLayeredImage,
    &OpenTalvoBitmap,
    &CloseTalvoBitmap,
    &GetLayeredImageBitmapHandle,
    &GetLayeredImageDeviceContextHandle,
    &GetLayeredImageBitmapInfo,
    &GetLayeredImageBits,
    &GetLayeredImageWidth,
    &GetLayeredImageHeight,
    &GetLayeredImageStride,
    &GetLayeredImageScanLine,
    &SetTalvoWindowPreferredPath,
    &GetTalvoWindowPath,
    &SetTalvoWindowFitToImage,
    &OpenTalvoWindowEx,
    &OpenTalvoBitmapFromFile,
    &OpenTalvoBitmapFromMemory,
    &PremultiplyLayeredImage,
    &SetLayeredImageAlpha,
    &GetOrvaneVersion,
    &UpdateLayeredImageRect,
    &SetTalvoWindowInput
};

/* The version macros are plain integers, usable in #if, and ORVANE_VERSION
 * packs the three parts as GetOrvaneVersion answers. */
#if !defined(ORVANE_VERSION_MAJOR) || !defined(ORVANE_VERSION_MINOR) || !defined(ORVANE_VERSION_PATCH)
#error orvane.h does not define its version
#endif
#if ORVANE_VERSION != ORVANE_VERSION_MAJOR * 65536 + ORVANE_VERSION_MINOR * 256 + ORVANE_VERSION_PATCH
#error ORVANE_VERSION does not pack MAJOR.MINOR.PATCH
#endif
#if ORVANE_VERSION_MINOR > 255 || ORVANE_VERSION_PATCH > 255
#error a version part does not fit its byte
#endif
#if ORVANE_VERSION < ORVANE_MAKE_VERSION(0, 3, 0)
#error the header is older than its first version with version macros
#endif

extern const DWORD orvane_header_open_flags;
/* C requires a constant expression for a file-scope initialiser, so this fails to compile if the
   flag becomes a const variable or anything worked out at run time. */
const DWORD orvane_header_open_flags = TALVO_OPEN_SUBCLASS;

extern const DWORD orvane_header_input_flags;
/* The two flags are joined with | and stored without a cast, the way a caller would build the
   DWORD argument of SetTalvoWindowInput. */
const DWORD orvane_header_input_flags = TALVO_INPUT_DRAG | TALVO_INPUT_CLICK_THROUGH;

/* The path constants are plain integer constants, usable in switch labels. */
extern int orvane_header_path_is_known(DWORD path);
/* Case labels must be distinct as well as constant, so two path constants with the same value
   would stop this from compiling. */
int orvane_header_path_is_known(DWORD path)
{
    switch (path) {
    case TALVO_PATH_NONE:
    case TALVO_PATH_LAYERED:
    case TALVO_PATH_EMULATED:
        return 1;
    /* A DWORD can hold far more than the three named values; any other one is answered with 0. */
    default:
        return 0;
    }
}

/* SPDX-License-Identifier: MIT */
/* orvane: show an ordinary top-level window as a free-form, see-through
 * window. Plain C interface of orvane.dll; needs only <windows.h>.
 *
 * Windows: the application keeps its own window and window procedure and
 * lends the window to the library. It opens a controller on the window, gives
 * it an image with the options that decide what is see-through, passes every
 * message of the window to UpdateTalvoWindow before handling it itself, and
 * closes the controller on WM_DESTROY, before the image it shows.
 *
 * Images: the application opens a 32-bit top-down image (0xAARRGGBB pixels;
 * premultiplied colour when shown with per-pixel alpha), draws into it through
 * its device context or its pixel rows, and closes it when no window shows it
 * any more. Every function uses the WINAPI calling convention.
 *
 * Errors: a function that fails sets the thread's last error (GetLastError)
 * to a system error code that says why; success does not clear it.
 *
 * Loading at run time: each function has a pointer type PFN_<name> for
 * GetProcAddress. Every export keeps its ordinal from release to release.
 */
#ifndef ORVANE_ORVANE_H
#define ORVANE_ORVANE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ----------------------------------------------------------- */

/* The version of this header; ORVANE_VERSION packs it as GetOrvaneVersion does,
 * so that versions compare as numbers, also in #if. */
#define ORVANE_VERSION_MAJOR 0
#define ORVANE_VERSION_MINOR 3
#define ORVANE_VERSION_PATCH 0
#define ORVANE_MAKE_VERSION(major, minor, patch) (((major) << 16) | ((minor) << 8) | (patch))
#define ORVANE_VERSION \
    ORVANE_MAKE_VERSION(ORVANE_VERSION_MAJOR, ORVANE_VERSION_MINOR, ORVANE_VERSION_PATCH)

/* The version of the orvane.dll loaded: major << 16 | minor << 8 | patch, as
 * ORVANE_VERSION. Added in 0.3.0: look it up with GetProcAddress where an
 * older DLL may be loaded (not there: 0.2.0 or older). Never fails. */
DWORD WINAPI GetOrvaneVersion(void);
typedef DWORD (WINAPI *PFN_GetOrvaneVersion)(void);

/* An image opened by OpenTalvoBitmap; opaque to the application. */
typedef struct TalvoBitmap_ *HTALVOBITMAP;

/* A controller opened on a window by OpenTalvoWindow; opaque to the application. */
typedef struct TalvoWindow_ *HTALVOWINDOW;

/* ---- Windows ----------------------------------------------------------- */

/* Opens a controller on `window`; a layered window from now on where the system
 * offers layered windows and the screen shows their translucency (under Wine
 * without a compositing manager it does not: the emulated path serves there;
 * see SetTalvoWindowPreferredPath). `timerId` is reserved for the library on
 * `window`. Null when memory runs out. Checks nothing about the window (a null
 * handle, another thread's window, a child window and a window that has a
 * controller already are all accepted): OpenTalvoWindowEx checks them. */
HTALVOWINDOW WINAPI OpenTalvoWindow(HWND window, UINT timerId);
typedef HTALVOWINDOW (WINAPI *PFN_OpenTalvoWindow)(HWND window, UINT timerId);

/* Flags of OpenTalvoWindowEx. TALVO_OPEN_SUBCLASS: the controller subclasses
 * the window and receives its messages itself, before the window procedure,
 * which then needs no UpdateTalvoWindow call (and gets nothing from one). */
#define TALVO_OPEN_SUBCLASS 0x00000001
/* TALVO_OPEN_LAYERED, TALVO_OPEN_EMULATED: the path the controller prefers from
 * the start, as SetTalvoWindowPreferredPath would set it, in place of the
 * library's own choice (which then asks nothing of the screen). */
#define TALVO_OPEN_LAYERED  0x00000002
#define TALVO_OPEN_EMULATED 0x00000004

/* Opens a controller on `window` as OpenTalvoWindow does, with `flags`.
 * TALVO_OPEN_SUBCLASS: messages the library handles end there; all others,
 * and those it acts on but leaves to the application (the position messages
 * and WM_TIMER), go on to the window procedure. Closing the controller, or
 * the window's destruction (WM_NCDESTROY), whichever comes first, removes the
 * subclass; a window procedure the application installed later keeps working.
 * After WM_NCDESTROY the controller shows nothing; close it as usual.
 * Null, with the last error set, for unknown flags, both path flags or a
 * child window (ERROR_INVALID_PARAMETER), a handle that is not a window
 * (ERROR_INVALID_WINDOW_HANDLE), a window of another thread
 * (ERROR_ACCESS_DENIED), a window that has an open controller already, from
 * either function (ERROR_ALREADY_EXISTS), no memory, or the system's own code
 * when it refuses the subclass. */
HTALVOWINDOW WINAPI OpenTalvoWindowEx(HWND window, UINT timerId, DWORD flags);
typedef HTALVOWINDOW (WINAPI *PFN_OpenTalvoWindowEx)(HWND window, UINT timerId, DWORD flags);

/* Closes the controller in *window, if any, undoing what it did to the window,
 * and sets *window to null. Null address: nothing is closed, last error
 * ERROR_INVALID_PARAMETER. Called from inside a
 * message that a library call on this controller caused, it takes effect when
 * that call returns. */
void WINAPI CloseTalvoWindow(HTALVOWINDOW *window);
typedef void (WINAPI *PFN_CloseTalvoWindow)(HTALVOWINDOW *window);

/* The message hook: sets *result to 0, then 1 when the library handled the
 * message (the window procedure returns *result), else 0 (handle it as usual).
 * Null window: 0. Null result: nothing written, 0. */
BOOL WINAPI UpdateTalvoWindow(HTALVOWINDOW window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT *result);
typedef BOOL (WINAPI *PFN_UpdateTalvoWindow)(HTALVOWINDOW window, UINT message, WPARAM wParam,
                                             LPARAM lParam, LRESULT *result);

/* Shows `image` (32-bit; the window borrows it until given another or closed)
 * and sizes the window to it. perPixelAlpha: the image's premultiplied alpha,
 * faded by `alpha`; else useColourKey: pixels equal to colourKey (0x00BBGGRR)
 * vanish and the rest show at `alpha`; else all shows at `alpha`. Boolean
 * parameters count their low byte only. 1 when shown, else 0: nothing changes
 * for a null window or image or an image without pixels (width or height 0);
 * 0 also when no shape can be built. When the system refuses the layered call,
 * or per-pixel alpha is asked of an image without a bitmap, the window moves
 * to the emulated path and the result is what that path did. Call again to
 * show later changes to the pixels. */
BOOL WINAPI SetLayeredImage(HTALVOWINDOW window, HTALVOBITMAP image, BOOL perPixelAlpha,
                            COLORREF colourKey, BOOL useColourKey, BYTE alpha);
typedef BOOL (WINAPI *PFN_SetLayeredImage)(HTALVOWINDOW window, HTALVOBITMAP image,
                                           BOOL perPixelAlpha, COLORREF colourKey,
                                           BOOL useColourKey, BYTE alpha);

/* Shows again the part `rect` of the image last shown (image pixels, right
 * and bottom excluded), with the options of that SetLayeredImage: only these
 * pixels changed since. Null rect: the whole image. The rectangle is clipped
 * to the image; nothing of it on the image (an empty rectangle included):
 * nothing is done, 1. The layered path tells the system the dirty rectangle
 * (UpdateLayeredWindowIndirect, where the system has it; else the whole image
 * is uploaded again); the emulated path composes and copies only the
 * rectangle, and changes the window's region only where the shape changed in
 * its rows. The window keeps its size and place. 0, with the last error set,
 * for a null window or a rectangle whose right or bottom lies before its left
 * or top (ERROR_INVALID_PARAMETER), no image shown (ERROR_NOT_FOUND), a window
 * destroyed (ERROR_INVALID_WINDOW_HANDLE), or as SetLayeredImage when the
 * system refused the update and the whole image could not be shown again. */
BOOL WINAPI UpdateLayeredImageRect(HTALVOWINDOW window, const RECT *rect);
typedef BOOL (WINAPI *PFN_UpdateLayeredImageRect)(HTALVOWINDOW window, const RECT *rect);

/* Input options of SetTalvoWindowInput.
 * TALVO_INPUT_DRAG: a press on any pixel the image shows (alpha above 0 with
 * per-pixel alpha; not the key with a colour key; every pixel otherwise)
 * drags the window: the library answers WM_NCHITTEST there with HTCAPTION.
 * TALVO_INPUT_CLICK_THROUGH: every click passes through the whole window to
 * what lies beneath (WS_EX_TRANSPARENT on the layered window). */
#define TALVO_INPUT_DRAG          0x00000001
#define TALVO_INPUT_CLICK_THROUGH 0x00000002

/* Sets the input options of `window` (0: none, the default). The window
 * procedure needs no change: a subclassing controller sees WM_NCHITTEST
 * itself, else UpdateTalvoWindow answers it. Pixels the image does not show
 * let clicks through on both paths already. Click-through acts only while the
 * layered path serves (with the path it goes, and comes back with it): an
 * ordinary window can pass a click only to windows of its own thread
 * (HTTRANSPARENT), never to another program's, so on the emulated path it is
 * refused. 1 when set; 0, nothing changed, for a null window or unknown flags
 * (ERROR_INVALID_PARAMETER), click-through while the emulated path serves or
 * no path yet (ERROR_NOT_SUPPORTED), a subclassing controller whose window is
 * gone (ERROR_INVALID_WINDOW_HANDLE). */
BOOL WINAPI SetTalvoWindowInput(HTALVOWINDOW window, DWORD flags);
typedef BOOL (WINAPI *PFN_SetTalvoWindowInput)(HTALVOWINDOW window, DWORD flags);

/* ---- Choosing the path ------------------------------------------------- */

/* Which path serves a window: the system composes a layered window, or the
 * library emulates the effect on an ordinary one. */
#define TALVO_PATH_NONE     0  /* no renderer yet (none could be made) */
#define TALVO_PATH_LAYERED  1
#define TALVO_PATH_EMULATED 2

/* Sets the path `window` prefers: TALVO_PATH_LAYERED (emulated where the
 * system offers no layered windows or has refused them for this window) or
 * TALVO_PATH_EMULATED. The default is layered, except where the screen shows
 * a layered window's per-pixel alpha opaque (under Wine without a compositing
 * manager, found once per process by a look at the screen): there emulated.
 * With an image shown it takes effect at once: the image is shown again, with
 * the same options, on the path that now serves; otherwise at the next
 * SetLayeredImage. Asking for the layered path again lets the controller try
 * it again after a refusal. 1 when set (and shown again where needed); 0 for
 * a null window or another value (nothing changes), or when the image could
 * not be shown again (the preference holds). Failures set the last error. */
BOOL WINAPI SetTalvoWindowPreferredPath(HTALVOWINDOW window, DWORD path);
typedef BOOL (WINAPI *PFN_SetTalvoWindowPreferredPath)(HTALVOWINDOW window, DWORD path);

/* The path that serves `window` now: TALVO_PATH_LAYERED, TALVO_PATH_EMULATED,
 * or TALVO_PATH_NONE (also for a null window, with ERROR_INVALID_PARAMETER). */
DWORD WINAPI GetTalvoWindowPath(HTALVOWINDOW window);
typedef DWORD (WINAPI *PFN_GetTalvoWindowPath)(HTALVOWINDOW window);

/* fitToImage 1 (the default): each image sizes the window to itself. 0: the
 * window keeps its size (a framed window, say) and shows the image from its
 * top-left corner. From the next SetLayeredImage on; the low byte counts.
 * 1 when set, 0 for a null window (ERROR_INVALID_PARAMETER). */
BOOL WINAPI SetTalvoWindowFitToImage(HTALVOWINDOW window, BOOL fitToImage);
typedef BOOL (WINAPI *PFN_SetTalvoWindowFitToImage)(HTALVOWINDOW window, BOOL fitToImage);

/* ---- Images ------------------------------------------------------------ */

/* Opens a width x height 32-bit image (negative sizes count as 0); its pixels
 * are not cleared. The caller owns it. Null only when memory for the image
 * object runs out; a size too large to hold gives an empty image (size 0, null
 * bits and info). A width or height of 0 gives an image without pixels: info
 * and a bits address but no bitmap or DC. SetLayeredImage refuses both. */
HTALVOBITMAP WINAPI OpenTalvoBitmap(int width, int height);
typedef HTALVOBITMAP (WINAPI *PFN_OpenTalvoBitmap)(int width, int height);

/* Closes the image in *image, if any, and sets *image to null. Null address:
 * nothing is closed, last error ERROR_INVALID_PARAMETER. */
void WINAPI CloseTalvoBitmap(HTALVOBITMAP *image);
typedef void (WINAPI *PFN_CloseTalvoBitmap)(HTALVOBITMAP *image);

/* The image's DIB-section bitmap; null without one or for a null image. */
HBITMAP WINAPI GetLayeredImageBitmapHandle(HTALVOBITMAP image);
typedef HBITMAP (WINAPI *PFN_GetLayeredImageBitmapHandle)(HTALVOBITMAP image);

/* The memory DC holding the bitmap, ready for GDI drawing; owned by the image.
 * Null when the image has no bitmap or is null. */
HDC WINAPI GetLayeredImageDeviceContextHandle(HTALVOBITMAP image);
typedef HDC (WINAPI *PFN_GetLayeredImageDeviceContextHandle)(HTALVOBITMAP image);

/* The image's own BITMAPINFO (header and three BI_BITFIELDS masks); valid
 * until the image is closed. Null for an empty (too large) or null image. */
BITMAPINFO *WINAPI GetLayeredImageBitmapInfo(HTALVOBITMAP image);
typedef BITMAPINFO *(WINAPI *PFN_GetLayeredImageBitmapInfo)(HTALVOBITMAP image);

/* The first byte of the top row; null for an empty (too large) or null image.
 * For a width or height of 0, an address with no pixels behind it. */
void *WINAPI GetLayeredImageBits(HTALVOBITMAP image);
typedef void *(WINAPI *PFN_GetLayeredImageBits)(HTALVOBITMAP image);

/* Width in pixels; 0 for a null image. */
int WINAPI GetLayeredImageWidth(HTALVOBITMAP image);
typedef int (WINAPI *PFN_GetLayeredImageWidth)(HTALVOBITMAP image);

/* Height in pixels, never negative (rows run top-down); 0 for a null image. */
int WINAPI GetLayeredImageHeight(HTALVOBITMAP image);
typedef int (WINAPI *PFN_GetLayeredImageHeight)(HTALVOBITMAP image);

/* Bytes from the start of one row to the next (4 x width); 0 for a null image. */
int WINAPI GetLayeredImageStride(HTALVOBITMAP image);
typedef int (WINAPI *PFN_GetLayeredImageStride)(HTALVOBITMAP image);

/* The first byte of row `row` (0 is the top row): bits + row x stride.
 * Null for a row outside 0..height-1 or a null image. */
void *WINAPI GetLayeredImageScanLine(HTALVOBITMAP image, int row);
typedef void *(WINAPI *PFN_GetLayeredImageScanLine)(HTALVOBITMAP image, int row);

/* ---- Images from pictures, and their alpha ----------------------------- */

/* Opens the image in the file at `path` (PNG, BMP, GIF, JPEG, TIFF, ICO, or any
 * format the system's imaging component reads; the first frame), decoded by
 * that component, loaded at run time. The result is an image as from
 * OpenTalvoBitmap: 32-bit, top-down, its colour premultiplied exactly
 * ((c * a + 127) / 255 per channel); a picture without alpha comes out opaque.
 * The caller closes it with CloseTalvoBitmap. COM is initialised for the call
 * when the thread has not done so, and left as it was found.
 * Null on failure, with the thread's last error set: ERROR_INVALID_PARAMETER
 * for a null path, ERROR_NOT_ENOUGH_MEMORY for a picture too large to hold,
 * else the system's reason (a Win32 code such as ERROR_FILE_NOT_FOUND, or the
 * imaging component's HRESULT, such as 0x88982F50 for an unknown format). */
HTALVOBITMAP WINAPI OpenTalvoBitmapFromFile(LPCWSTR path);
typedef HTALVOBITMAP (WINAPI *PFN_OpenTalvoBitmapFromFile)(LPCWSTR path);

/* The same for the `size` bytes at `data` (a resource, a file read into
 * memory); the block is only read, and not kept after the call.
 * ERROR_INVALID_PARAMETER for a null block or a size of 0. */
HTALVOBITMAP WINAPI OpenTalvoBitmapFromMemory(const void *data, DWORD size);
typedef HTALVOBITMAP (WINAPI *PFN_OpenTalvoBitmapFromMemory)(const void *data, DWORD size);

/* Turns the image's straight alpha into premultiplied alpha in place: each
 * colour byte c of a pixel with alpha a becomes (c * a + 127) / 255. For
 * pixels written by the application; images opened from pictures are
 * premultiplied already. 1 when done (also for an image without pixels);
 * 0 for a null image, last error ERROR_INVALID_PARAMETER. */
BOOL WINAPI PremultiplyLayeredImage(HTALVOBITMAP image);
typedef BOOL (WINAPI *PFN_PremultiplyLayeredImage)(HTALVOBITMAP image);

/* Sets the alpha byte of every pixel in `rect` (image pixels, right and
 * bottom excluded, clipped to the image; null: the whole image) to `alpha`,
 * colour unchanged: GDI leaves alpha bytes 0, so what it drew shows with
 * per-pixel alpha only after this. 1 when done (also when nothing of `rect`
 * lies on the image); 0 for a null image or a rectangle whose right or
 * bottom lies before its left or top, last error ERROR_INVALID_PARAMETER. */
BOOL WINAPI SetLayeredImageAlpha(HTALVOBITMAP image, const RECT *rect, BYTE alpha);
typedef BOOL (WINAPI *PFN_SetLayeredImageAlpha)(HTALVOBITMAP image, const RECT *rect, BYTE alpha);

#ifdef __cplusplus
}
#endif

#endif /* ORVANE_ORVANE_H */

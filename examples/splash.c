/* SPDX-License-Identifier: MIT */
/* splash: a splash screen from a PNG file. The picture's own alpha gives the
 * window its shape and its soft shadow; the window fades in through the
 * constant alpha, stays for about two seconds, fades out and closes itself.
 *
 *   splash [/emulated] [picture]
 *
 * picture: a PNG, or any picture the system's imaging component reads;
 * splash.png beside the program when none is given. /emulated: shown by the
 * library's emulation, as on a system without layered windows.
 * Exit code 0; 1 when the picture cannot be read, 2 when the window cannot
 * be made.
 */
#include <windows.h>
#include <shellapi.h>

#include <orvane.h>

enum {
    LIBRARY_TIMER = 1, /* lent to the library for this window */
    FADE_TIMER = 2,
    TICK_MS = 20,
    FADE_TICKS = 17,  /* alpha 0 to 255 in steps of 15: about 0.35 s */
    HOLD_TICKS = 100  /* fully shown for about 2 s */
};

struct Splash {
    HTALVOBITMAP picture;
    HTALVOWINDOW talvo;
    BOOL emulated;
    int tick; /* fade timer ticks so far */
};

/* The constant alpha at `tick`: up, held, down; -1 once it is over. */
static int AlphaAt(int tick)
{
    if (tick <= FADE_TICKS) return tick * 255 / FADE_TICKS;
    tick -= FADE_TICKS;
    if (tick <= HOLD_TICKS) return 255;
    tick -= HOLD_TICKS;
    if (tick <= FADE_TICKS) return (FADE_TICKS - tick) * 255 / FADE_TICKS;
    return -1;
}

static LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    struct Splash *splash = (struct Splash *)GetWindowLongPtrA(window, GWLP_USERDATA);
    LRESULT result;
    int alpha;

    if (message == WM_NCCREATE) {
        splash = (struct Splash *)((CREATESTRUCTA *)lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)splash);
    }
    /* Every message goes to the library first. */
    if (splash && UpdateTalvoWindow(splash->talvo, message, wParam, lParam, &result)) return result;

    switch (message) {
    case WM_CREATE:
        splash->talvo = OpenTalvoWindowEx(window, LIBRARY_TIMER, 0);
        if (!splash->talvo) return -1;
        if (splash->emulated) SetTalvoWindowPreferredPath(splash->talvo, TALVO_PATH_EMULATED);
        /* Per-pixel alpha, faded to nothing: the window takes the picture's
         * size and shape, and nothing of it is seen yet. */
        if (!SetLayeredImage(splash->talvo, splash->picture, TRUE, 0, FALSE, 0)) return -1;
        SetTimer(window, FADE_TIMER, TICK_MS, NULL);
        return 0;
    case WM_TIMER:
        if (wParam != FADE_TIMER) break;
        alpha = AlphaAt(++splash->tick);
        if (alpha < 0)
            DestroyWindow(window);
        else
            SetLayeredImage(splash->talvo, splash->picture, TRUE, 0, FALSE, (BYTE)alpha);
        return 0;
    case WM_DESTROY:
        KillTimer(window, FADE_TIMER);
        CloseTalvoWindow(&splash->talvo); /* before the picture it shows */
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

/* splash.png in the program's own folder. */
static void DefaultPicture(WCHAR *path, DWORD size)
{
    DWORD length = GetModuleFileNameW(NULL, path, size);
    while (length > 0 && path[length - 1] != L'\\') --length;
    if (length + 11 > size) length = 0;
    lstrcpyW(path + length, L"splash.png");
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    struct Splash splash = {0};
    WCHAR picture[MAX_PATH];
    WNDCLASSA windowClass = {0};
    RECT work;
    HWND window;
    MSG message;
    int argc = 0, next = 1, width, height;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);

    (void)previous;
    (void)commandLine;
    (void)show;
    if (argv && next < argc && lstrcmpiW(argv[next], L"/emulated") == 0) {
        splash.emulated = TRUE;
        ++next;
    }
    if (argv && next < argc)
        lstrcpynW(picture, argv[next], MAX_PATH);
    else
        DefaultPicture(picture, MAX_PATH);
    LocalFree(argv);

    /* Decoded by the system, premultiplied: ready for per-pixel alpha. */
    splash.picture = OpenTalvoBitmapFromFile(picture);
    if (!splash.picture) return 1;
    width = GetLayeredImageWidth(splash.picture);
    height = GetLayeredImageHeight(splash.picture);

    windowClass.lpfnWndProc = SplashProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_APPSTARTING);
    windowClass.lpszClassName = "OrvaneSplash";
    RegisterClassA(&windowClass);

    /* In the middle of the primary screen's work area, above other windows
     * and off the taskbar. */
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "OrvaneSplash", "splash",
                             WS_POPUP | WS_VISIBLE, (work.left + work.right - width) / 2,
                             (work.top + work.bottom - height) / 2, width, height, NULL, NULL,
                             instance, &splash);
    if (window) {
        while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
    }
    CloseTalvoBitmap(&splash.picture);
    return window ? 0 : 2;
}

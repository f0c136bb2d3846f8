/* SPDX-License-Identifier: MIT */
/* A complete orvane program: a blue disc floating on the desktop, the rest
 * of its square window see-through, the disc itself slightly translucent.
 * It checks what each call gives, closes itself after a moment and exits
 * with 0 only when everything worked. Plain C89; links orvane.dll. */
#include <stdio.h>
#include <windows.h>
#include <orvane.h>

#define IMAGE_SIZE 120
#define LIBRARY_TIMER 1          /* lent to the library on our window */
#define CLOSE_TIMER 2            /* our own: ends the program */
#define KEY RGB(255, 0, 255)     /* magenta pixels are see-through */
#define DISC RGB(32, 96, 192)

static HTALVOWINDOW talvo;       /* the library's controller of our window */
static HTALVOBITMAP image;       /* the picture it shows; ours to close */
static int handled;              /* messages the library answered */
static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "consumer: %s failed\n", what);
        ++failures;
    }
}

/* A COLORREF (0x00BBGGRR) as the image stores it (0xAARRGGBB, alpha 0 from GDI). */
static DWORD PixelOf(COLORREF colour)
{
    return (DWORD)GetRValue(colour) << 16 | (DWORD)GetGValue(colour) << 8 | GetBValue(colour);
}

static DWORD PixelAt(int x, int y)
{
    const DWORD *row = (const DWORD *)GetLayeredImageScanLine(image, y);
    return row ? row[x] & 0x00FFFFFF : 0xFFFFFFFF;
}

/* Draws the disc on a key-coloured square with GDI, through the image's DC. */
static void DrawImage(void)
{
    HDC dc = GetLayeredImageDeviceContextHandle(image);
    RECT all;
    HBRUSH key, disc;
    HGDIOBJ oldBrush, oldPen;

    check(dc != NULL, "GetLayeredImageDeviceContextHandle");
    if (!dc)
        return;
    SetRect(&all, 0, 0, IMAGE_SIZE, IMAGE_SIZE);
    key = CreateSolidBrush(KEY);
    disc = CreateSolidBrush(DISC);
    check(FillRect(dc, &all, key) != 0, "FillRect");
    oldBrush = SelectObject(dc, disc);
    oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    check(Ellipse(dc, 0, 0, IMAGE_SIZE + 1, IMAGE_SIZE + 1) != 0, "Ellipse");
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(disc);
    DeleteObject(key);
    GdiFlush();  /* GDI may batch; the pixels are read directly below */

    check(PixelAt(IMAGE_SIZE / 2, IMAGE_SIZE / 2) == PixelOf(DISC), "disc pixel");
    check(PixelAt(0, 0) == PixelOf(KEY), "corner pixel");
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;

    /* Every message goes to the library first; when it answers, we are done. */
    if (UpdateTalvoWindow(talvo, message, wParam, lParam, &result)) {
        ++handled;
        return result;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == CLOSE_TIMER) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        /* The controller first: it paints from the image until it is closed. */
        CloseTalvoWindow(&talvo);
        CloseTalvoBitmap(&image);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(void)
{
    WNDCLASSA wc;
    HWND window;
    RECT r;
    MSG msg;

    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = "OrvaneConsumer";
    if (!RegisterClassA(&wc))
        return 2;
    /* Any size will do: the library sizes the window to the image. */
    window = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "orvane consumer", WS_POPUP,
                             100, 100, 10, 10, NULL, NULL, wc.hInstance, NULL);
    if (!window)
        return 3;

    /* Null when the window cannot be served: GetLastError() says why. */
    talvo = OpenTalvoWindowEx(window, LIBRARY_TIMER, 0);
    check(talvo != NULL, "OpenTalvoWindowEx");
    image = OpenTalvoBitmap(IMAGE_SIZE, IMAGE_SIZE);
    check(image != NULL, "OpenTalvoBitmap");
    check(GetLayeredImageWidth(image) == IMAGE_SIZE && GetLayeredImageHeight(image) == IMAGE_SIZE,
          "image size");
    DrawImage();

    /* Magenta vanishes, the disc shows at alpha 200 of 255. */
    check(SetLayeredImage(talvo, image, FALSE, KEY, TRUE, 200) == 1, "SetLayeredImage");
    GetWindowRect(window, &r);
    check(r.right - r.left == IMAGE_SIZE && r.bottom - r.top == IMAGE_SIZE, "window sized to image");

    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    SetTimer(window, CLOSE_TIMER, 300, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    check(handled > 0, "library painting the window");
    check(talvo == NULL && image == NULL, "closing");
    if (failures == 0)
        printf("consumer: image drawn, shown on a %dx%d window, everything closed\n",
               IMAGE_SIZE, IMAGE_SIZE);
    return failures == 0 && msg.wParam == 0 ? 0 : 1;
}

/* SPDX-License-Identifier: MIT */
/* clock: a round clock face drawn with GDI into the image's device context.
 * Everything outside the face is painted in the key colour, which vanishes:
 * the window takes the face's shape. Drag it by the face; the right mouse
 * button closes it. It sits near the top-left corner of the work area.
 *
 *   clock [/emulated | /layered]
 *
 * /emulated: shown by the library's emulation, as on a system without
 * layered windows. /layered: a layered window even where the screen would
 * show its translucency opaque (Wine without a compositing manager). Exit code 0; 1 when the window cannot be made.
 */
#include <windows.h>

#include <math.h>

#include <orvane.h>

enum {
    LIBRARY_TIMER = 1, /* lent to the library for this window */
    TICK_TIMER = 2,
    TICK_MS = 200,
    IMAGE_SIZE = 160, /* the image, IMAGE_SIZE x IMAGE_SIZE pixels */
    CENTRE = IMAGE_SIZE / 2
};

#define KEY_COLOUR RGB(255, 0, 255) /* pixels of this colour vanish */
#define FACE_COLOUR RGB(245, 240, 225)
#define RIM_COLOUR RGB(60, 60, 72)
#define HAND_COLOUR RGB(30, 30, 40)
#define SECOND_COLOUR RGB(200, 30, 30)
#define PI 3.14159265358979

struct Clock {
    HTALVOBITMAP image;
    HTALVOWINDOW talvo;
    BOOL emulated;
    BOOL layered;
    WORD shownSecond; /* the second the image shows */
};

/* A line from radius `from` to radius `to` at `turns` of a full turn
 * clockwise from 12 o'clock, with a pen of `width` pixels. */
static void Spoke(HDC dc, double turns, int from, int to, int width, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    double s = sin(turns * 2 * PI), c = cos(turns * 2 * PI);
    MoveToEx(dc, CENTRE + (int)(from * s), CENTRE - (int)(from * c), NULL);
    LineTo(dc, CENTRE + (int)(to * s), CENTRE - (int)(to * c));
    SelectObject(dc, old);
    DeleteObject(pen);
}

static void DrawFace(HDC dc, const SYSTEMTIME *time)
{
    RECT all = {0, 0, IMAGE_SIZE, IMAGE_SIZE};
    HBRUSH key = CreateSolidBrush(KEY_COLOUR);
    HBRUSH face = CreateSolidBrush(FACE_COLOUR);
    HPEN rim = CreatePen(PS_INSIDEFRAME, 6, RIM_COLOUR);
    HGDIOBJ oldBrush, oldPen;
    double minutes = time->wMinute + time->wSecond / 60.0;
    int hour;

    FillRect(dc, &all, key);
    oldBrush = SelectObject(dc, face);
    oldPen = SelectObject(dc, rim);
    Ellipse(dc, 2, 2, IMAGE_SIZE - 2, IMAGE_SIZE - 2);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(rim);
    DeleteObject(face);
    DeleteObject(key);

    for (hour = 0; hour < 12; ++hour) Spoke(dc, hour / 12.0, 60, 68, 3, HAND_COLOUR);
    Spoke(dc, ((time->wHour % 12) + minutes / 60) / 12, 0, 36, 6, HAND_COLOUR);
    Spoke(dc, minutes / 60, 0, 52, 4, HAND_COLOUR);
    Spoke(dc, time->wSecond / 60.0, -12, 56, 2, SECOND_COLOUR);
}

/* Draws the face for now and shows it, when the second has changed;
 * FALSE when it could not be shown. */
static BOOL Tick(struct Clock *clock, BOOL always)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (!always && now.wSecond == clock->shownSecond) return TRUE;
    clock->shownSecond = now.wSecond;
    DrawFace(GetLayeredImageDeviceContextHandle(clock->image), &now);
    /* GDI drew it: hand it over again. The key colour vanishes, the rest
     * is opaque (constant alpha 255). */
    return SetLayeredImage(clock->talvo, clock->image, FALSE, KEY_COLOUR, TRUE, 255);
}

static LRESULT CALLBACK ClockProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    struct Clock *clock = (struct Clock *)GetWindowLongPtrA(window, GWLP_USERDATA);
    LRESULT result;

    if (message == WM_NCCREATE) {
        clock = (struct Clock *)((CREATESTRUCTA *)lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)clock);
    }
    /* Every message goes to the library first. */
    if (clock && UpdateTalvoWindow(clock->talvo, message, wParam, lParam, &result)) return result;

    switch (message) {
    case WM_CREATE:
        clock->talvo = OpenTalvoWindowEx(window, LIBRARY_TIMER, clock->layered ? TALVO_OPEN_LAYERED : 0);
        clock->image = OpenTalvoBitmap(IMAGE_SIZE, IMAGE_SIZE);
        if (!clock->talvo || !GetLayeredImageDeviceContextHandle(clock->image)) return -1;
        if (clock->emulated) SetTalvoWindowPreferredPath(clock->talvo, TALVO_PATH_EMULATED);
        if (!Tick(clock, TRUE)) return -1;
        SetTimer(window, TICK_TIMER, TICK_MS, NULL);
        return 0;
    case WM_TIMER:
        if (wParam != TICK_TIMER) break;
        Tick(clock, FALSE);
        return 0;
    case WM_NCHITTEST:
        /* The whole face is the caption: the system drags the window while
         * the left button is held on it. The key colour is no part of the
         * window, so it is never hit. */
        return HTCAPTION;
    case WM_NCRBUTTONDOWN:
        return 0; /* no system menu */
    case WM_NCRBUTTONUP:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, TICK_TIMER);
        CloseTalvoWindow(&clock->talvo); /* before the image it shows */
        CloseTalvoBitmap(&clock->image);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    struct Clock clock = {0};
    WNDCLASSA windowClass = {0};
    RECT work;
    MSG message;

    (void)previous;
    (void)show;
    clock.emulated = lstrcmpiA(commandLine, "/emulated") == 0;
    clock.layered = lstrcmpiA(commandLine, "/layered") == 0;

    windowClass.lpfnWndProc = ClockProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.lpszClassName = "OrvaneClock";
    RegisterClassA(&windowClass);

    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    if (!CreateWindowExA(WS_EX_TOOLWINDOW, "OrvaneClock", "clock", WS_POPUP | WS_VISIBLE,
                         work.left + 32, work.top + 32, IMAGE_SIZE, IMAGE_SIZE, NULL, NULL, instance, &clock))
        return 1;
    while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

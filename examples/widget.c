/* SPDX-License-Identifier: MIT */
/* widget: a desktop widget drawn pixel by pixel with per-pixel alpha: a round
 * dial with a soft edge, whose tinted glass centre shows a radar sweep that
 * turns 25 times a second. Drag it by any pixel that shows; the right mouse
 * button closes it. It sits at the top-right corner of the work area.
 *
 *   widget [/emulated | /layered]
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
    FRAME_TIMER = 2,
    FRAME_MS = 40,
    IMAGE_SIZE = 128, /* the image, IMAGE_SIZE x IMAGE_SIZE pixels */
    EDGE = 63,   /* radius where the dial ends; its soft edge is 2 pixels wide */
    GLASS = 44   /* radius of the sweep's glass */
};

#define RING_COLOUR 0x2E4A7Au /* 0xRRGGBB */
#define PI 3.14159265358979

struct Widget {
    HTALVOBITMAP image;
    HTALVOWINDOW talvo;
    BOOL emulated;
    BOOL layered;
    double sweep; /* angle of the sweep line, radians */
};

/* A premultiplied pixel, 0xAARRGGBB, from a colour 0xRRGGBB and its alpha. */
static DWORD Premultiplied(DWORD rgb, int alpha)
{
    DWORD a = (DWORD)alpha;
    DWORD r = (((rgb >> 16) & 0xFF) * a + 127) / 255;
    DWORD g = (((rgb >> 8) & 0xFF) * a + 127) / 255;
    DWORD b = ((rgb & 0xFF) * a + 127) / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

/* Distance of pixel (x, y)'s centre from the image's centre. */
static double Radius(int x, int y)
{
    double dx = x + 0.5 - IMAGE_SIZE / 2.0, dy = y + 0.5 - IMAGE_SIZE / 2.0;
    return sqrt(dx * dx + dy * dy);
}

/* The dial: see-through outside, a soft edge, an opaque ring. The glass
 * inside the ring is left to DrawSweep. */
static void DrawDial(HTALVOBITMAP image)
{
    int x, y;
    for (y = 0; y < IMAGE_SIZE; ++y) {
        DWORD *row = (DWORD *)GetLayeredImageScanLine(image, y);
        for (x = 0; x < IMAGE_SIZE; ++x) {
            double r = Radius(x, y);
            if (r >= EDGE)
                row[x] = 0;
            else if (r >= EDGE - 2)
                row[x] = Premultiplied(RING_COLOUR, (int)((EDGE - r) / 2 * 255));
            else
                row[x] = Premultiplied(RING_COLOUR, 255);
        }
    }
}

/* Only the glass changes from frame to frame: dark, translucent green,
 * brighter and more opaque just behind the sweep line. */
static void DrawSweep(HTALVOBITMAP image, double sweep)
{
    int x, y;
    for (y = IMAGE_SIZE / 2 - GLASS; y < IMAGE_SIZE / 2 + GLASS; ++y) {
        DWORD *row = (DWORD *)GetLayeredImageScanLine(image, y);
        for (x = IMAGE_SIZE / 2 - GLASS; x < IMAGE_SIZE / 2 + GLASS; ++x) {
            double angle, behind, glow;
            if (Radius(x, y) >= GLASS) continue;
            angle = atan2(y + 0.5 - IMAGE_SIZE / 2.0, x + 0.5 - IMAGE_SIZE / 2.0);
            behind = fmod(sweep - angle + 4 * PI, 2 * PI); /* 0 on the line */
            glow = behind < PI / 2 ? 1 - behind / (PI / 2) : 0;
            row[x] = Premultiplied(0x003010u + ((DWORD)(glow * 200) << 8), 140 + (int)(glow * 115));
        }
    }
}

static LRESULT CALLBACK WidgetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    struct Widget *widget = (struct Widget *)GetWindowLongPtrA(window, GWLP_USERDATA);
    LRESULT result;

    if (message == WM_NCCREATE) {
        widget = (struct Widget *)((CREATESTRUCTA *)lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)widget);
    }
    /* Every message goes to the library first. */
    if (widget && UpdateTalvoWindow(widget->talvo, message, wParam, lParam, &result)) return result;

    switch (message) {
    case WM_CREATE:
        widget->talvo = OpenTalvoWindowEx(window, LIBRARY_TIMER, widget->layered ? TALVO_OPEN_LAYERED : 0);
        widget->image = OpenTalvoBitmap(IMAGE_SIZE, IMAGE_SIZE);
        if (!widget->talvo || !GetLayeredImageBits(widget->image)) return -1;
        if (widget->emulated) SetTalvoWindowPreferredPath(widget->talvo, TALVO_PATH_EMULATED);
        /* Any pixel that shows drags the window: the library answers
         * WM_NCHITTEST with HTCAPTION there. */
        SetTalvoWindowInput(widget->talvo, TALVO_INPUT_DRAG);
        DrawDial(widget->image);
        DrawSweep(widget->image, widget->sweep);
        if (!SetLayeredImage(widget->talvo, widget->image, TRUE, 0, FALSE, 255)) return -1;
        SetTimer(window, FRAME_TIMER, FRAME_MS, NULL);
        return 0;
    case WM_TIMER: {
        RECT glass;
        if (wParam != FRAME_TIMER) break;
        widget->sweep = fmod(widget->sweep + 0.15, 2 * PI);
        DrawSweep(widget->image, widget->sweep);
        /* Only the glass changed: show that rectangle again. */
        SetRect(&glass, IMAGE_SIZE / 2 - GLASS, IMAGE_SIZE / 2 - GLASS, IMAGE_SIZE / 2 + GLASS,
                IMAGE_SIZE / 2 + GLASS);
        UpdateLayeredImageRect(widget->talvo, &glass);
        return 0;
    }
    case WM_NCRBUTTONDOWN:
        return 0; /* no system menu */
    case WM_NCRBUTTONUP:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, FRAME_TIMER);
        CloseTalvoWindow(&widget->talvo); /* before the image it shows */
        CloseTalvoBitmap(&widget->image);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    struct Widget widget = {0};
    WNDCLASSA windowClass = {0};
    RECT work;
    MSG message;

    (void)previous;
    (void)show;
    widget.emulated = lstrcmpiA(commandLine, "/emulated") == 0;
    widget.layered = lstrcmpiA(commandLine, "/layered") == 0;

    windowClass.lpfnWndProc = WidgetProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_SIZEALL);
    windowClass.lpszClassName = "OrvaneWidget";
    RegisterClassA(&windowClass);

    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    if (!CreateWindowExA(WS_EX_TOOLWINDOW, "OrvaneWidget", "widget", WS_POPUP | WS_VISIBLE,
                         work.right - IMAGE_SIZE - 16, work.top + 16, IMAGE_SIZE, IMAGE_SIZE, NULL, NULL, instance,
                         &widget))
        return 1;
    while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

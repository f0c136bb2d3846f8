// SPDX-License-Identifier: MIT
// keldra: the smallest complete client of orvane. A borderless 100 x 100
// window at the top-left corner of the screen shows a drawn image with white
// see-through and the rest at constant alpha 100; the left mouse button drags it.
// "keldra /emulated" shows it on the emulated path, as on a system without
// layered windows; "keldra /layered" on the layered path even where the
// screen would show its translucency opaque.
#include <windows.h>

#include "orvane/api/orvane.h"

namespace {

// The program's whole state, shared by WinMain and the window procedure.
HTALVOWINDOW controller = nullptr;
HTALVOBITMAP image = nullptr;
DWORD path = 0;  // TALVO_PATH_LAYERED or _EMULATED from the command line; 0: the library's choice
int anchorX = 0;
int anchorY = 0;

const UINT kTimerId = 123;

// The signed 16-bit halves of a mouse message's lParam: client coordinates,
// negative while a captured pointer is left of or above the window.
int LowX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int HighY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

void Create(HWND hwnd)
{
    controller = OpenTalvoWindow(hwnd, kTimerId);
    if (path) SetTalvoWindowPreferredPath(controller, path);
    image = OpenTalvoBitmap(100, 100);
    HDC dc = GetLayeredImageDeviceContextHandle(image);
    // A fresh memory DC holds the black pen and the white brush: a white
    // square with a black outline, whose white turns see-through.
    Rectangle(dc, 0, 0, 50, 50);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, 50, 50, 100, 100);
    SetLayeredImage(controller, image, FALSE, 0x00FFFFFF, TRUE, 100);
}

void Drag(HWND hwnd, LPARAM lParam)
{
    if (GetCapture() != hwnd) return;
    RECT r;
    GetWindowRect(hwnd, &r);
    // Without a border the client area is the window, so this keeps the
    // grabbed point under the pointer.
    MoveWindow(hwnd, r.left + LowX(lParam) - anchorX, r.top + HighY(lParam) - anchorY,
               r.right - r.left, r.bottom - r.top, TRUE);
    UpdateWindow(hwnd);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    if (UpdateTalvoWindow(controller, message, wParam, lParam, &result)) return result;

    switch (message) {
    case WM_CREATE:
        Create(hwnd);
        return 0;
    case WM_PAINT:
        // The library paints when it can; when it declines, DefWindowProc
        // validates the window, or WM_PAINT would come again at once.
        break;
    case WM_DESTROY:
        CloseTalvoWindow(&controller);
        CloseTalvoBitmap(&image);
        PostQuitMessage(0);
        return 0;
    case WM_LBUTTONDOWN:
        anchorX = LowX(lParam);
        anchorY = HighY(lParam);
        SetCapture(hwnd);
        break;
    case WM_MOUSEMOVE:
        Drag(hwnd, lParam);
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The path the command line asks for with its one switch (/emulated or
// -emulated, /layered or -layered), or 0.
DWORD AskedPath(const char* commandLine)
{
    while (*commandLine == ' ' || *commandLine == '\t') ++commandLine;
    if (*commandLine != '/' && *commandLine != '-') return 0;
    char word[10] = {};
    int length = 0;
    for (++commandLine; *commandLine && *commandLine != ' ' && *commandLine != '\t'; ++commandLine)
        if (length < 9) word[length++] = *commandLine;
    if (lstrcmpiA(word, "emulated") == 0) return TALVO_PATH_EMULATED;
    return lstrcmpiA(word, "layered") == 0 ? TALVO_PATH_LAYERED : 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    path = AskedPath(commandLine);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "TTalvoWindow";
    if (!RegisterClassA(&windowClass)) return -1;

    HWND window = CreateWindowExA(0, "TTalvoWindow", "TalvoWindow", WS_POPUP | WS_VISIBLE, 0, 0,
                                  100, 100, nullptr, nullptr, instance, nullptr);
    if (!window) return -2;
    ShowWindow(window, SW_SHOW);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return static_cast<int>(message.wParam);
}

/*
 * Drives a test thread's message queue and copies screen pixels into ordinary memory, going from
 * the screen through a memory DC into a 32-bit DIB section whose bits are then read out.
 */
#include "tests/support/win_test_support.h"

namespace orvane_test {

void PumpMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    // The queue is emptied at least once, even for 0 milliseconds. The unsigned subtraction keeps
    // the elapsed time right when the tick count wraps.
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

HBITMAP CreateTopDownDib(int width, int height, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, so pixel (x, y) sits at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

std::vector<uint32_t> ReadScreen(const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (pixels.empty()) return pixels;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = CreateTopDownDib(width, height, &bits);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GDI may batch the copy; the flush completes it before the bits are read directly.
    GdiFlush();
    const uint32_t* source = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = source[i] & 0x00FFFFFF;
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

uint32_t ReadScreenPixel(int x, int y)
{
    RECT rect = {x, y, x + 1, y + 1};
    return ReadScreen(rect)[0];
}

}  // namespace orvane_test

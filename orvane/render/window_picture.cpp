// SPDX-License-Identifier: MIT
#include "orvane/render/window_picture.h"

#include <cstring>

namespace orvane {

WindowCornerPaint::WindowCornerPaint(HWND window) : window_(window)
{
    BeginPaint(window, &paint_);
    // Without a DC, `area` stays empty and the destructor only ends the paint.
    if (!paint_.hdc) return;
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    RECT w = {0, 0, 0, 0};
    GetWindowRect(window, &w);
    // The client area's offset from the window corner. With the window at (100, 100) and the
    // client origin at (108, 131), dx is 8 and dy 31: logical (8, 31) then falls on client pixel
    // (0, 0), and a paint rectangle starting at (0, 0) gives an `area` starting at (8, 31).
    const int dx = client.x - w.left, dy = client.y - w.top;
    // Set, not offset: whatever origin an own DC kept is replaced.
    SetViewportOrgEx(paint_.hdc, -dx, -dy, &origin_);
    area = Rect{paint_.rcPaint.left + dx, paint_.rcPaint.top + dy, paint_.rcPaint.right + dx,
                paint_.rcPaint.bottom + dy};
}

WindowCornerPaint::~WindowCornerPaint()
{
    // Before EndPaint, which gives the DC back.
    if (paint_.hdc) SetViewportOrgEx(paint_.hdc, origin_.x, origin_.y, nullptr);
    EndPaint(window_, &paint_);
}

void DrawImagePart(HDC target, const LayeredImage& image, const Rect& part)
{
    const int width = part.right - part.left, height = part.bottom - part.top;
    if (width <= 0 || height <= 0) return;
    if (image.dc) {
        BitBlt(target, part.left, part.top, width, height, image.dc, part.left, part.top, SRCCOPY);
        return;
    }
    if (!image.bits || !image.info) return;
    // Only the rows of the part, described as a top-down DIB of their own:
    // a copy of the image's header with their height, and its three masks.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } rows;
    std::memcpy(&rows, image.info, sizeof rows);
    rows.header.biHeight = -height;
    // The bits start at row part.top, so the source row is 0; the rows keep the image's full
    // width, so the source column is still part.left. For a part from row 10 up to 30, the header
    // says 20 rows and the pointer skips 10 strides.
    SetDIBitsToDevice(target, part.left, part.top, static_cast<DWORD>(width), static_cast<DWORD>(height), part.left,
                      0, 0, static_cast<UINT>(height), image.bits + static_cast<size_t>(image.stride) * part.top,
                      reinterpret_cast<const BITMAPINFO*>(&rows), DIB_RGB_COLORS);
}

bool FitWindowTo(HWND window, int width, int height)
{
    // A minimised window's current rectangle is not its restored one, so the size is compared and
    // set in the placement instead.
    if (IsIconic(window)) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        if (!GetWindowPlacement(window, &placement)) return false;
        RECT& normal = placement.rcNormalPosition;
        if (normal.right - normal.left == width && normal.bottom - normal.top == height) return false;
        normal.right = normal.left + width;
        normal.bottom = normal.top + height;
        // Still minimised, and not activated by this.
        placement.showCmd = SW_SHOWMINNOACTIVE;
        SetWindowPlacement(window, &placement);
        return false;
    }
    RECT w = {0, 0, 0, 0};
    GetWindowRect(window, &w);
    if (w.right - w.left == width && w.bottom - w.top == height) return false;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

}  // namespace orvane

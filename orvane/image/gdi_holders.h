// SPDX-License-Identifier: MIT
// Owners of GDI temporaries: each releases what it holds on every path out
// of its scope, unless the handle is handed on with Detach().
#pragma once

#include <windows.h>

namespace orvane {

// A region, deleted unless detached. SetWindowRgn takes over a region only
// when it succeeds: detach after a successful call, never before.
class ScopedRegion {
public:
    ScopedRegion() = default;
    explicit ScopedRegion(HRGN region) : region_(region) {}
    ~ScopedRegion() { Reset(); }
    ScopedRegion(const ScopedRegion&) = delete;
    ScopedRegion& operator=(const ScopedRegion&) = delete;

    HRGN get() const { return region_; }

    // Deletes the region held, then holds what a builder writes here.
    HRGN* Receive()
    {
        Reset();
        return &region_;
    }

    HRGN Detach()
    {
        const HRGN region = region_;
        region_ = nullptr;
        return region;
    }

    void Reset(HRGN region = nullptr)
    {
        if (region_) DeleteObject(region_);
        region_ = region;
    }

private:
    HRGN region_ = nullptr;
};

// The DC of a whole window (GetWindowDC; of the desktop window: the screen),
// released with ReleaseDC.
class ScopedWindowDC {
public:
    explicit ScopedWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~ScopedWindowDC()
    {
        if (dc_) ReleaseDC(window_, dc_);
    }
    ScopedWindowDC(const ScopedWindowDC&) = delete;
    ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A memory DC (CreateCompatibleDC), deleted unless detached.
class ScopedMemoryDC {
public:
    explicit ScopedMemoryDC(HDC reference) : dc_(CreateCompatibleDC(reference)) {}
    ~ScopedMemoryDC()
    {
        if (dc_) DeleteDC(dc_);
    }
    ScopedMemoryDC(const ScopedMemoryDC&) = delete;
    ScopedMemoryDC& operator=(const ScopedMemoryDC&) = delete;

    HDC get() const { return dc_; }

    HDC Detach()
    {
        const HDC dc = dc_;
        dc_ = nullptr;
        return dc;
    }

private:
    HDC dc_;
};

}  // namespace orvane

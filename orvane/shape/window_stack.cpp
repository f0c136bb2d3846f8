// SPDX-License-Identifier: MIT
#include "orvane/shape/window_stack.h"

#include <cstdlib>
#include <new>  // placement new

#include "orvane/image/gdi_holders.h"

namespace orvane {
namespace {

// Another program may reorder windows while GetWindow walks them, which can
// lead the walk in a circle; no real desktop holds this many windows.
constexpr int kMaxWalkSteps = 10000;

bool HasArea(int kind)
{
    return kind == SIMPLEREGION || kind == COMPLEXREGION;
}

BOOL CALLBACK AskChildToPaint(HWND child, LPARAM stack)
{
    if (IsWindowVisible(child)) reinterpret_cast<WindowStack*>(stack)->AskToPaint(child);
    return TRUE;
}

}  // namespace

WindowStack::WindowStack()
{
    Snapshot();
}

WindowStack::~WindowStack()
{
    Clear();
}

void WindowStack::Clear()
{
    WindowStackEntry* entry = first_;
    while (entry) {
        WindowStackEntry* next = entry->next;
        if (entry->region) DeleteObject(entry->region);
        std::free(entry);
        entry = next;
    }
    first_ = nullptr;
    last_ = nullptr;
}

void WindowStack::Snapshot()
{
    Clear();
    // From the uppermost top-level window, topmost windows included. Not
    // from the foreground window: there may be none, or it may be the
    // desktop window itself (under Wine whenever no window of Wine's has the
    // focus, as while another X program has it), and a walk from there lists
    // the desktop alone.
    HWND window = GetTopWindow(nullptr);
    int steps = 0;
    for (; IsWindow(window) && steps < kMaxWalkSteps; window = GetWindow(window, GW_HWNDNEXT), ++steps) {
        if (!(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE)) continue;
        // Without memory the list ends here: every window listed still gets
        // exactly the parts where it is the uppermost. malloc, not a nothrow
        // new, whose failure throws and catches inside the runtime.
        void* memory = std::malloc(sizeof(WindowStackEntry));
        if (!memory) return;
        auto* entry = new (memory) WindowStackEntry();
        RECT rect = {};
        GetWindowRect(window, &rect);
        entry->window = window;
        entry->rect = Rect{rect.left, rect.top, rect.right, rect.bottom};
        // The whole window unless it has a region of its own, which
        // GetWindowRgn then copies in; window coordinates, then screen.
        entry->region = CreateRectRgn(0, 0, rect.right - rect.left, rect.bottom - rect.top);
        GetWindowRgn(window, entry->region);
        OffsetRgn(entry->region, rect.left, rect.top);

        entry->previous = last_;
        if (last_)
            last_->next = entry;
        else
            first_ = entry;
        last_ = entry;
    }
}

void WindowStack::Remove(HWND window)
{
    WindowStackEntry* entry = first_;
    while (entry && entry->window != window) entry = entry->next;
    if (!entry) return;
    (entry->previous ? entry->previous->next : first_) = entry->next;
    (entry->next ? entry->next->previous : last_) = entry->previous;
    if (entry->region) DeleteObject(entry->region);
    std::free(entry);
}

void WindowStack::Carve(HRGN area, CarveCallback callback, void* userData) const
{
    // What is left of the area for the windows further down.
    ScopedRegion remainder(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(remainder.get(), area, nullptr, RGN_COPY);
    ScopedRegion piece(CreateRectRgn(0, 0, 0, 0));

    for (const WindowStackEntry* entry = first_; entry; entry = entry->next) {
        // A null region (or any failure) gives ERROR: the entry is skipped.
        if (!HasArea(CombineRgn(piece.get(), remainder.get(), entry->region, RGN_AND))) continue;
        const int restKind = CombineRgn(remainder.get(), remainder.get(), piece.get(), RGN_DIFF);
        OffsetRgn(piece.get(), -entry->rect.left, -entry->rect.top);
        callback(entry->window, piece.get(), userData);
        // Used up, or the subtraction failed: no window beneath is asked.
        if (!HasArea(restKind)) return;
    }
}

void WindowStack::RepaintRect(const Rect& rect)
{
    ScopedRegion area(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
    Carve(area.get(), RepaintWindowRegion, this);
}

bool WindowStack::Unanswered(HWND window) const
{
    for (int i = 0; i < unansweredCount_; ++i)
        if (unanswered_[i] == window) return true;
    return false;
}

void WindowStack::AskToPaint(HWND window)
{
    // Nothing pending: nothing to ask. GetUpdateRect without erasing sends
    // the window nothing.
    if (!GetUpdateRect(window, nullptr, FALSE)) return;
    if (Unanswered(window) || IsHungAppWindow(window)) return;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, WM_PAINT, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kPaintWaitMs, &answer)) return;
    // Not answered in time: not asked again in this snapshot, so that one
    // copy waits for it once at most.
    if (unansweredCount_ < kUnansweredCapacity) unanswered_[unansweredCount_++] = window;
}

void RepaintWindowRegion(HWND window, HRGN piece, void* userData)
{
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        // Another thread's window (perhaps another program's, perhaps one
        // that hangs): asked with a bound, its own children too.
        auto* stack = static_cast<WindowStack*>(userData);
        if (!stack) return;
        stack->AskToPaint(window);
        EnumChildWindows(window, AskChildToPaint, reinterpret_cast<LPARAM>(stack));
        return;
    }
    RECT outer = {};
    GetWindowRect(window, &outer);
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    OffsetRgn(piece, outer.left - client.x, outer.top - client.y);
    // No RDW_INVALIDATE: only the painting already pending is carried out
    // before RedrawWindow returns; the window is this thread's own.
    RedrawWindow(window, nullptr, piece, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UpdateWindow(window);
}

}  // namespace orvane

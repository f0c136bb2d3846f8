// SPDX-License-Identifier: MIT
// WindowStack with real windows of the test's own under Wine: what the
// snapshot lists, how Carve splits an area among the windows, and that
// RepaintRect makes pending painting happen before it returns, also for a
// window of another thread. Other windows may exist on the X server, so the
// tests look at their own windows and their relative order only.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "orvane/shape/window_stack.h"
#include "shape_seams.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane::Rect;
using orvane::WindowStack;
using orvane::WindowStackEntry;
using orvane_test::ImportHook;
using orvane_test::IsGdiObject;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;
using orvane_test::WindowThread;

namespace {

RECT Box(int left, int top, int right, int bottom)
{
    return RECT{left, top, right, bottom};
}

HRGN RectRegion(int left, int top, int right, int bottom)
{
    return CreateRectRgn(left, top, right, bottom);
}

// a - b, a region of its own.
HRGN Minus(HRGN a, HRGN b)
{
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(result, a, b, RGN_DIFF);
    return result;
}

HRGN Moved(HRGN region, int dx, int dy)
{
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(result, region, nullptr, RGN_COPY);
    OffsetRgn(result, dx, dy);
    return result;
}

// Places the windows top to bottom in the given order, uppermost of all
// non-topmost windows; Stack makes the first (visible) one foreground too.
void PlaceTopToBottom(std::initializer_list<HWND> topToBottom)
{
    HWND above = HWND_TOP;
    for (HWND window : topToBottom) {
        SetWindowPos(window, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        above = window;
    }
}

bool Stack(std::initializer_list<HWND> topToBottom)
{
    if (!orvane_test::MakeForeground(*topToBottom.begin())) return false;
    PlaceTopToBottom(topToBottom);
    return true;
}

// Whether two regions cover the same pixels. Wine's EqualRgn compares the
// rectangles the regions are made of, and CreateEllipticRgn leaves bands
// that a combined region has merged; the symmetric difference does not care.
bool SameArea(HRGN a, HRGN b)
{
    HRGN difference = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(difference, a, b, RGN_XOR);
    DeleteObject(difference);
    return kind == NULLREGION;
}

std::vector<HWND> Listed(const WindowStack& stack)
{
    std::vector<HWND> windows;
    for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next) windows.push_back(entry->window);
    return windows;
}

const WindowStackEntry* EntryOf(const WindowStack& stack, HWND window)
{
    for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next)
        if (entry->window == window) return entry;
    return nullptr;
}

// The pieces Carve handed out, each copied, in order; then scribbles over
// the piece, which Carve must not rely on afterwards.
struct CarveLog {
    struct Piece {
        HWND window;
        HRGN region;
    };
    std::vector<Piece> pieces;
    orvane_test::CombineRgnSeam* combines = nullptr;
    int combinesAtLastPiece = 0;

    ~CarveLog()
    {
        for (const Piece& piece : pieces) DeleteObject(piece.region);
    }
    static void Record(HWND window, HRGN piece, void* userData)
    {
        auto& log = *static_cast<CarveLog*>(userData);
        HRGN copy = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(copy, piece, nullptr, RGN_COPY);
        log.pieces.push_back(Piece{window, copy});
        SetRectRgn(piece, -5000, -5000, 5000, 5000);
        if (log.combines) log.combinesAtLastPiece = log.combines->calls;
    }
    // The pieces that went to `ours`, in order, as (window, region).
    std::vector<Piece> To(std::initializer_list<HWND> ours) const
    {
        std::vector<Piece> result;
        for (const Piece& piece : pieces)
            if (std::find(ours.begin(), ours.end(), piece.window) != ours.end()) result.push_back(piece);
        return result;
    }
};

void ExpectPiece(const CarveLog::Piece& piece, HWND window, HRGN expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(window, piece.window);
    EXPECT_TRUE(SameArea(expected, piece.region));
    DeleteObject(expected);
}

TEST(WindowStack, SnapshotListsVisibleWindowsFromTheTopWithScreenShapes)
{
    TestWindow below(Box(100, 100, 200, 200));
    TestWindow above(Box(150, 150, 250, 250));
    TestWindow shaped(Box(300, 100, 400, 160));
    TestWindow hidden(Box(120, 120, 180, 180), WS_POPUP);
    SetWindowRgn(shaped.hwnd(), CreateEllipticRgn(0, 0, 100, 60), TRUE);
    // The foreground window is not the uppermost.
    ASSERT_TRUE(Stack({below.hwnd()}));
    PlaceTopToBottom({hidden.hwnd(), above.hwnd(), shaped.hwnd(), below.hwnd()});
    ASSERT_EQ(below.hwnd(), GetForegroundWindow());

    std::vector<HRGN> regions;
    {
        WindowStack stack;
        const std::vector<HWND> listed = Listed(stack);
        auto position = [&](HWND window) { return std::find(listed.begin(), listed.end(), window) - listed.begin(); };
        ASSERT_LT(position(above.hwnd()), position(shaped.hwnd()));
        ASSERT_LT(position(shaped.hwnd()), position(below.hwnd()));
        ASSERT_LT(position(below.hwnd()), static_cast<ptrdiff_t>(listed.size()));
        EXPECT_EQ(nullptr, EntryOf(stack, hidden.hwnd()));

        for (HWND window : {above.hwnd(), below.hwnd()}) {
            const WindowStackEntry* entry = EntryOf(stack, window);
            RECT rect;
            GetWindowRect(window, &rect);
            EXPECT_EQ((Rect{rect.left, rect.top, rect.right, rect.bottom}), entry->rect);
            HRGN whole = CreateRectRgnIndirect(&rect);
            EXPECT_TRUE(SameArea(whole, entry->region));
            DeleteObject(whole);
        }
        const WindowStackEntry* ellipse = EntryOf(stack, shaped.hwnd());
        EXPECT_EQ((Rect{300, 100, 400, 160}), ellipse->rect);
        HRGN expected = CreateEllipticRgn(300, 100, 400, 160);
        EXPECT_TRUE(SameArea(expected, ellipse->region));
        DeleteObject(expected);

        // Linked both ways, every region a live object of the stack's own.
        EXPECT_EQ(nullptr, stack.first()->previous);
        for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next) {
            if (entry->next) {
                EXPECT_EQ(entry, entry->next->previous);
            }
            EXPECT_TRUE(IsGdiObject(entry->region));
            regions.push_back(entry->region);
        }
    }
    for (HRGN region : regions) EXPECT_FALSE(IsGdiObject(region)) << "region left behind by the destructor";
}

// Under Wine the foreground window is the desktop window itself, or none,
// while no window of Wine's has the focus (another X program has it).
HWND WINAPI DesktopAsForeground() { return GetDesktopWindow(); }
HWND WINAPI NoForeground() { return nullptr; }

TEST(WindowStack, SnapshotListsEveryWindowWhateverHasTheFocus)
{
    TestWindow below(Box(100, 100, 200, 200)), above(Box(150, 150, 250, 250));
    ASSERT_TRUE(Stack({above.hwnd(), below.hwnd()}));
    for (auto foreground : {&DesktopAsForeground, &NoForeground}) {
        ImportHook<decltype(GetForegroundWindow)> hook(ThisProgram(), "USER32.dll", "GetForegroundWindow", foreground);
        ASSERT_TRUE(hook.applied());
        WindowStack stack;
        const std::vector<HWND> listed = Listed(stack);
        auto position = [&](HWND window) { return std::find(listed.begin(), listed.end(), window) - listed.begin(); };
        EXPECT_LT(position(above.hwnd()), position(below.hwnd()));
        EXPECT_LT(position(below.hwnd()), static_cast<ptrdiff_t>(listed.size()));
        EXPECT_EQ(nullptr, EntryOf(stack, GetDesktopWindow()));
    }
}

// A above B above C: A gets its part first, B what is left of its own, C
// (covered there by A and B) nothing. The recorder scribbles over each piece
// it is given, which must not change the next window's piece.
TEST(WindowStack, CarveGivesEachWindowThePartWhereItIsUppermost)
{
    TestWindow a(Box(100, 100, 200, 200));
    TestWindow b(Box(150, 150, 250, 250));
    TestWindow c(Box(160, 160, 240, 240));
    ASSERT_TRUE(Stack({a.hwnd(), b.hwnd(), c.hwnd()}));
    WindowStack stack;

    HRGN area = RectRegion(120, 120, 240, 240);
    CarveLog log;
    stack.Carve(area, CarveLog::Record, &log);
    const auto pieces = log.To({a.hwnd(), b.hwnd(), c.hwnd()});
    ASSERT_EQ(2u, pieces.size());
    ExpectPiece(pieces[0], a.hwnd(), RectRegion(20, 20, 100, 100), "A, in its own coordinates");
    HRGN inB = RectRegion(150, 150, 240, 240), aScreen = RectRegion(100, 100, 200, 200);
    HRGN bPart = Minus(inB, aScreen);
    ExpectPiece(pieces[1], b.hwnd(), Moved(bPart, -150, -150), "B, without A's part");
    for (HRGN region : {inB, aScreen, bPart}) DeleteObject(region);

    HRGN unchanged = RectRegion(120, 120, 240, 240);
    EXPECT_TRUE(SameArea(unchanged, area)) << "the area must stay as it was";
    DeleteObject(unchanged);
    DeleteObject(area);
}

TEST(WindowStack, CarvePassesCutAwayAndHiddenPartsToTheWindowsBeneath)
{
    TestWindow under(Box(280, 80, 420, 220));
    TestWindow shaped(Box(300, 100, 400, 200));
    TestWindow hidden(Box(320, 120, 380, 180), WS_POPUP);
    SetWindowRgn(shaped.hwnd(), CreateEllipticRgn(0, 0, 100, 100), TRUE);
    ASSERT_TRUE(Stack({shaped.hwnd(), under.hwnd()}));
    PlaceTopToBottom({hidden.hwnd(), shaped.hwnd(), under.hwnd()});
    WindowStack stack;

    // Over the ellipse's bounding box: its corners go to the window beneath.
    HRGN area = RectRegion(300, 100, 400, 200);
    CarveLog log;
    stack.Carve(area, CarveLog::Record, &log);
    const auto pieces = log.To({under.hwnd(), shaped.hwnd(), hidden.hwnd()});
    ASSERT_EQ(2u, pieces.size());
    ExpectPiece(pieces[0], shaped.hwnd(), CreateEllipticRgn(0, 0, 100, 100), "the ellipse");
    HRGN ellipse = CreateEllipticRgn(300, 100, 400, 200);
    HRGN corners = Minus(area, ellipse);
    ExpectPiece(pieces[1], under.hwnd(), Moved(corners, -280, -80), "the corners");
    for (HRGN region : {area, ellipse, corners}) DeleteObject(region);
}

// An area inside the uppermost window it meets: one piece, and Carve does
// no region work after it (the windows beneath are not visited).
TEST(WindowStack, CarveStopsOnceTheAreaIsUsedUp)
{
    TestWindow under(Box(100, 100, 300, 300));
    TestWindow top(Box(150, 150, 250, 250));
    ASSERT_TRUE(Stack({top.hwnd(), under.hwnd()}));
    WindowStack stack;

    HRGN area = RectRegion(160, 170, 200, 230);
    orvane_test::CombineRgnSeam combines;
    ASSERT_TRUE(combines.applied());
    CarveLog log;
    log.combines = &combines;
    stack.Carve(area, CarveLog::Record, &log);
    EXPECT_EQ(log.combinesAtLastPiece, combines.calls) << "region work after the area was used up";
    const auto pieces = log.To({top.hwnd(), under.hwnd()});
    ASSERT_EQ(1u, pieces.size());
    EXPECT_EQ(top.hwnd(), log.pieces.back().window) << "a piece after the area was used up";
    ExpectPiece(pieces[0], top.hwnd(), RectRegion(10, 20, 50, 80), "the top window");
    DeleteObject(area);
}

// Without memory for an entry the list ends there: the windows it holds are
// the first ones of the full list, each with its region.
TEST(WindowStack, SnapshotWithoutMemoryIsShorterNeverBroken)
{
    TestWindow b(Box(100, 100, 200, 200));
    TestWindow a(Box(150, 150, 250, 250));
    ASSERT_TRUE(Stack({a.hwnd(), b.hwnd()}));
    const std::vector<HWND> full = Listed(WindowStack());
    ASSERT_GE(full.size(), 2u);
    for (int granted : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << granted << " entries granted");
        orvane_test::HeapSeam* heap = new orvane_test::HeapSeam;
        ASSERT_TRUE(heap->applied());
        heap->FailAfter(granted);
        WindowStack stack;
        delete heap;
        const std::vector<HWND> listed = Listed(stack);
        EXPECT_EQ(std::vector<HWND>(full.begin(), full.begin() + granted), listed);
        for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next)
            EXPECT_TRUE(IsGdiObject(entry->region));
    }
}

// Windows with painting pending in the rectangle paint before RepaintRect
// returns, also one of another thread; a pending window outside the
// rectangle and windows already valid are left alone.
TEST(WindowStack, RepaintRectCarriesOutPendingPaintingBeforeReturning)
{
    TestWindow here(Box(100, 100, 200, 200));
    WindowThread otherThread;
    const HWND elsewhere = otherThread.AddSolid(Box(200, 100, 300, 200), 0x00FFFFFF);
    TestWindow outside(Box(400, 100, 500, 200));
    ASSERT_NE(nullptr, elsewhere);
    ASSERT_TRUE(Stack({here.hwnd()}));
    for (HWND window : {here.hwnd(), elsewhere, outside.hwnd()})
        ASSERT_TRUE(orvane_test::WaitUntilPainted(window));

    otherThread.Hold();
    for (HWND window : {here.hwnd(), elsewhere, outside.hwnd()}) {
        InvalidateRect(window, nullptr, FALSE);
        ASSERT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    }
    const long paints[3] = {here.Count(WM_PAINT), otherThread.paints(), outside.Count(WM_PAINT)};
    const Rect rect = {150, 120, 250, 180};
    WindowStack().RepaintRect(rect);
    EXPECT_EQ(paints[0] + 1, here.Count(WM_PAINT));
    EXPECT_EQ(paints[1] + 1, otherThread.paints()) << "the other thread's window painted before the return";
    EXPECT_EQ(paints[2], outside.Count(WM_PAINT));
    EXPECT_FALSE(GetUpdateRect(here.hwnd(), nullptr, FALSE));
    EXPECT_FALSE(GetUpdateRect(elsewhere, nullptr, FALSE));
    EXPECT_TRUE(GetUpdateRect(outside.hwnd(), nullptr, FALSE));

    // Valid now: asked again, nobody paints.
    WindowStack().RepaintRect(rect);
    EXPECT_EQ(paints[0] + 1, here.Count(WM_PAINT));
    EXPECT_EQ(paints[1] + 1, otherThread.paints());
    otherThread.Resume();
}

// The piece reaches RedrawWindow in client coordinates: a window with a
// frame and a caption shows their offset. Then UpdateWindow for it.
TEST(WindowStack, RepaintRectHandsEachWindowItsPieceInClientCoordinates)
{
    TestWindow framed(Box(300, 200, 420, 320), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_TRUE(Stack({framed.hwnd()}));
    RECT outer;
    GetWindowRect(framed.hwnd(), &outer);
    ASSERT_EQ(300, outer.left);
    ASSERT_EQ(200, outer.top);
    POINT client = {0, 0};
    ClientToScreen(framed.hwnd(), &client);
    const int frame = client.x - outer.left, top = client.y - outer.top;
    ASSERT_GT(frame, 0);
    ASSERT_GT(top, frame) << "a caption above the client area";

    WindowStack stack;
    orvane_test::RepaintSeam seam;
    ASSERT_TRUE(seam.applied());
    stack.RepaintRect(Rect{300, 200, 310, 210});
    const orvane_test::RepaintSeam::Call* redraw = nullptr;
    int at = 0;
    for (; at < seam.count && at < seam.kMaxCalls; ++at)
        if (seam.calls[at].redraw && seam.calls[at].window == framed.hwnd()) {
            redraw = &seam.calls[at];
            break;
        }
    ASSERT_NE(nullptr, redraw);
    EXPECT_EQ(0x0580u, redraw->flags);
    EXPECT_FALSE(redraw->hadRect);
    HRGN expected = RectRegion(-frame, -top, 10 - frame, 10 - top);
    EXPECT_TRUE(SameArea(expected, redraw->region));
    DeleteObject(expected);
    ASSERT_LT(at + 1, seam.count);
    EXPECT_FALSE(seam.calls[at + 1].redraw);
    EXPECT_EQ(framed.hwnd(), seam.calls[at + 1].window);

    // An empty rectangle gives no window anything to do.
    const int before = seam.count;
    stack.RepaintRect(Rect{305, 205, 305, 215});
    EXPECT_EQ(before, seam.count);
}

}  // namespace

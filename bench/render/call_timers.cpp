// SPDX-License-Identifier: MIT
#include "bench/render/call_timers.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "bench/render/render_bench.h"

namespace orvane_bench {
namespace {

// Must exceed the highest id in kEntries by at least two, as the last slot is taken by
// kRendererCode.
constexpr int kMaxFunctions = 64;
constexpr int kRendererCode = kMaxFunctions - 1;

// The timers' state: the replacement imports are plain functions with no
// other place to keep it.
struct Timing {
    // The real functions' addresses, by id. Timed::Call jumps through them, so a slot must be
    // filled before its replacement is called.
    void* original[kMaxFunctions] = {};
    const char* name[kMaxFunctions] = {};
    double self[kMaxFunctions] = {};
    long calls[kMaxFunctions] = {};
    struct Open {
        double start;
        double inner;  // time of the timed calls made inside
    } open[256];
    // Counts every nested call, even past the 256 that open[] can hold, so that each Leave still
    // meets its own Enter.
    int depth = 0;
};
Timing timing;

void Enter()
{
    if (timing.depth < 256) timing.open[timing.depth] = {Now(), 0.0};
    ++timing.depth;
}

// Self time is the call's total less that of the timed calls inside it. If BeginPaint takes 5 ms
// and a timed call within it 2 ms, BeginPaint gets 3 and the inner call 2, so the sum over all ids
// counts no moment twice. A call nested deeper than 256 is not recorded; its time stays with the
// innermost recorded caller.
void Leave(int id)
{
    --timing.depth;
    if (timing.depth >= 256) return;
    const Timing::Open call = timing.open[timing.depth];
    const double total = Now() - call.start;
    timing.self[id] += total - call.inner;
    ++timing.calls[id];
    if (timing.depth > 0 && timing.depth <= 256) timing.open[timing.depth - 1].inner += total;
}

template <int Id, typename Result, typename... Args>
struct Timed {
    // WINAPI has to match the real function: on i686 the callee clears the stack.
    static Result WINAPI Call(Args... args)
    {
        Enter();
        const Result result = reinterpret_cast<Result(WINAPI*)(Args...)>(timing.original[Id])(args...);
        Leave(Id);
        return result;
    }
};

// A void call has no result to hold across Leave, hence a version of its own.
template <int Id, typename... Args>
struct Timed<Id, void, Args...> {
    static void WINAPI Call(Args... args)
    {
        Enter();
        reinterpret_cast<void(WINAPI*)(Args...)>(timing.original[Id])(args...);
        Leave(Id);
    }
};

// Only the id is given; result and argument types are deduced from the real function, so the
// replacement's signature cannot differ from it.
template <int Id, typename Result, typename... Args>
void* Replacement(Result(WINAPI*)(Args...))
{
    return reinterpret_cast<void*>(&Timed<Id, Result, Args...>::Call);
}

struct Entry {
    const char* dll;
    const char* name;
    void* replacement;
};

// Functions with A and W forms need the suffix spelled out: #function takes the name as written,
// before any macro expansion, and the import is looked up by that text.
#define TIMED(id, dll, function) {dll, #function, Replacement<id>(&function)}

// Each id must equal the entry's position, because the constructor fills original[] by position
// and Timed reads it by id: BitBlt is entry 25 and has id 25. Functions that Now() calls must stay
// out, or Enter would call itself without end.
const Entry kEntries[] = {
    TIMED(0, "USER32.dll", MoveWindow),
    TIMED(1, "USER32.dll", SetWindowPos),
    TIMED(2, "USER32.dll", InvalidateRect),
    TIMED(3, "USER32.dll", BeginPaint),
    TIMED(4, "USER32.dll", EndPaint),
    TIMED(5, "USER32.dll", UpdateWindow),
    TIMED(6, "USER32.dll", RedrawWindow),
    TIMED(7, "USER32.dll", GetWindowRect),
    TIMED(8, "USER32.dll", ClientToScreen),
    TIMED(9, "USER32.dll", SetWindowRgn),
    TIMED(10, "USER32.dll", GetWindowRgn),
    TIMED(11, "USER32.dll", GetWindowDC),
    TIMED(12, "USER32.dll", GetDC),
    TIMED(13, "USER32.dll", ReleaseDC),
    TIMED(14, "USER32.dll", GetDesktopWindow),
    TIMED(15, "USER32.dll", GetForegroundWindow),
    TIMED(16, "USER32.dll", GetWindow),
    TIMED(17, "USER32.dll", IsWindow),
    TIMED(18, "USER32.dll", GetWindowLongA),
    TIMED(19, "USER32.dll", SetTimer),
    TIMED(20, "USER32.dll", KillTimer),
    TIMED(21, "USER32.dll", PeekMessageA),
    TIMED(22, "USER32.dll", DispatchMessageA),
    TIMED(23, "USER32.dll", GetUpdateRect),
    TIMED(24, "USER32.dll", IsWindowVisible),
    TIMED(25, "GDI32.dll", BitBlt),
    TIMED(26, "GDI32.dll", CreateDIBSection),
    TIMED(27, "GDI32.dll", CreateCompatibleDC),
    TIMED(28, "GDI32.dll", DeleteDC),
    TIMED(29, "GDI32.dll", SelectObject),
    TIMED(30, "GDI32.dll", DeleteObject),
    TIMED(31, "GDI32.dll", ExtCreateRegion),
    TIMED(32, "GDI32.dll", CreateRectRgn),
    TIMED(33, "GDI32.dll", CombineRgn),
    TIMED(34, "GDI32.dll", OffsetRgn),
    TIMED(35, "GDI32.dll", OffsetViewportOrgEx),
    TIMED(36, "GDI32.dll", GdiFlush),
    TIMED(37, "GDI32.dll", SetViewportOrgEx),
    TIMED(38, "GDI32.dll", PatBlt),
    TIMED(39, "GDI32.dll", EqualRgn),
    TIMED(40, "GDI32.dll", GetPixel),
    TIMED(41, "USER32.dll", GetSystemMetrics),
    TIMED(42, "GDI32.dll", GetObjectType),
    TIMED(43, "USER32.dll", DefWindowProcA),
    TIMED(44, "USER32.dll", ValidateRect),
    TIMED(45, "USER32.dll", GetDCEx),
    TIMED(46, "USER32.dll", GetClientRect),
};

#undef TIMED

}  // namespace

CallTimers::CallTimers()
{
    HMODULE self = GetModuleHandleA(nullptr);
    for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
        auto patch = std::make_unique<orvane_test::ImportSlot>(self, kEntries[i].dll, kEntries[i].name,
                                                                kEntries[i].replacement);
        if (!patch->applied()) continue;  // this program does not import it
        timing.original[i] = patch->original();
        timing.name[i] = kEntries[i].name;
        patches_.push_back(std::move(patch));
    }
    // The counts outlive the object, so a new one starts by clearing those of an earlier one.
    Reset();
}

CallTimers::~CallTimers() = default;

// Windows can send a message from inside a timed call; the handler then nests in that call and its
// time is taken off it. The renderer must outlive the returned hook.
orvane_test::TestWindow::Hook CallTimers::TimedForward(orvane::WindowRenderer* renderer)
{
    return [renderer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        timing.name[kRendererCode] = "renderer's own code";
        Enter();
        const bool handled = renderer->HandleMessage(result, message, wParam, lParam);
        Leave(kRendererCode);
        return handled;
    };
}

// Leaves the addresses, the names and the stack of open calls alone, so calls in progress can
// still finish.
void CallTimers::Reset()
{
    for (int i = 0; i < kMaxFunctions; ++i) {
        timing.self[i] = 0;
        timing.calls[i] = 0;
    }
}

// totalMs is already per step, while the timers hold sums in seconds over all steps, which must
// not be 0. With 140 steps, 0.28 s becomes 2 ms per step; if totalMs is 3, the first row shows the
// remaining 1 ms.
void CallTimers::Print(int steps, double totalMs) const
{
    int order[kMaxFunctions];
    int count = 0;
    double accounted = 0;
    for (int i = 0; i < kMaxFunctions; ++i)
        if (timing.calls[i]) {
            order[count++] = i;
            accounted += timing.self[i];
        }
    std::sort(order, order + count, [](int a, int b) { return timing.self[a] > timing.self[b]; });
    const double accountedMs = accounted * 1000 / steps;
    std::printf("    %-22s %7.3f ms  (outside every timed call: SetImage's region scan, the floor's blend)\n", "own code, no message",
                totalMs - accountedMs);
    for (int k = 0; k < count; ++k) {
        const int i = order[k];
        const double ms = timing.self[i] * 1000 / steps;
        // Rows too small to print were still counted in accounted, so the printed rows can add up
        // to slightly less than totalMs.
        if (ms < 0.005) continue;
        std::printf("    %-22s %7.3f ms  %5.1f calls\n", timing.name[i], ms,
                    static_cast<double>(timing.calls[i]) / steps);
    }
}

}  // namespace orvane_bench

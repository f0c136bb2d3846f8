// SPDX-License-Identifier: MIT
#include "orvane/window/window_subclass.h"

#include <cstdlib>

#include "orvane/window/talvo_window.h"
#include "orvane/image/bound_entry.h"

namespace orvane {
namespace {

// The property that holds the link of a replaced window procedure.
const char kLinkProperty[] = "orvane.TalvoWindow";

// Chained form: `data` is the link itself. With a controller the message goes to
// SubclassedMessage, which decides whether `next` sees it; a link left behind by Remove has none,
// so it passes messages on and frees itself on WM_NCDESTROY.
LRESULT CALLBACK ChainedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR data)
{
    auto* link = reinterpret_cast<SubclassLink*>(data);
    // Copied by value because SubclassedMessage can lead to Remove, which frees the link while
    // this call is still running.
    const NextProcedure next = link->next;
    if (link->controller) return link->controller->SubclassedMessage(window, message, wParam, lParam, next);
    if (message == WM_NCDESTROY) {
        link->removeWindowSubclass(window, &ChainedProcedure, id);
        std::free(link);
    }
    return next.Call(window, message, wParam, lParam);
}

// A plain window procedure receives no data argument, so the link is looked up in the window's
// property; otherwise it behaves as ChainedProcedure does.
LRESULT CALLBACK ReplacingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* link = static_cast<SubclassLink*>(GetPropA(window, kLinkProperty));
    if (!link) return DefWindowProcA(window, message, wParam, lParam);
    const NextProcedure next = link->next;
    if (link->controller) return link->controller->SubclassedMessage(window, message, wParam, lParam, next);
    if (message == WM_NCDESTROY) {
        RemovePropA(window, kLinkProperty);
        std::free(link);
    }
    return next.Call(window, message, wParam, lParam);
}

}  // namespace

LRESULT NextProcedure::Call(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const
{
    // A non-null defSubclassProc marks the chained form; `original` is then unset. CallWindowProcA
    // is needed for the other form, since the value SetWindowLongPtrA returned may be a handle
    // that cannot be called directly.
    if (defSubclassProc) return defSubclassProc(window, message, wParam, lParam);
    return CallWindowProcA(original, window, message, wParam, lParam);
}

DWORD WindowSubclass::Install(HWND window, TalvoWindow* controller)
{
    if (link_) return ERROR_ALREADY_EXISTS;
    // Zeroed memory matters: NextProcedure::Call chooses its route by which pointer is null.
    link_ = static_cast<SubclassLink*>(std::calloc(1, sizeof(SubclassLink)));
    if (!link_) return ERROR_NOT_ENOUGH_MEMORY;
    link_->controller = controller;
    window_ = window;

    // COMCTL32 stays loaded once used: after the library's link is removed
    // its code may still run further down the chain, or below the very call
    // that removes it.
    HMODULE comctl32 = LoadLibraryA("COMCTL32.DLL");
    HMODULE pinned = nullptr;
    if (comctl32) GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "COMCTL32.DLL", &pinned);
    const DWORD failure = pinned ? InstallChained(window) : InstallReplacing(window);
    // Gives back only the reference LoadLibraryA took; the pin keeps the module loaded.
    if (comctl32) FreeLibrary(comctl32);
    if (failure) {
        std::free(link_);
        link_ = nullptr;
        return failure;
    }
    // Read after installing, so it is the procedure that stands first with ours in place; Remove
    // compares against it to detect a later one.
    firstProcedure_ = GetWindowLongPtrA(window, GWLP_WNDPROC);
    return 0;
}

DWORD WindowSubclass::InstallChained(HWND window)
{
    HMODULE comctl32 = GetModuleHandleA("COMCTL32.DLL");
    const auto set = Bind<SetWindowSubclassProc>(comctl32, "SetWindowSubclass");
    link_->removeWindowSubclass = Bind<RemoveWindowSubclassProc>(comctl32, "RemoveWindowSubclass");
    link_->next.defSubclassProc = Bind<DefSubclassProcProc>(comctl32, "DefSubclassProc");
    // Without all three, as without COMCTL32.
    if (!set || !link_->removeWindowSubclass || !link_->next.defSubclassProc) {
        // A leftover defSubclassProc would make NextProcedure::Call bypass the original procedure.
        link_->removeWindowSubclass = nullptr;
        link_->next.defSubclassProc = nullptr;
        return InstallReplacing(window);
    }
    SetLastError(0);
    // The link's address doubles as the subclass id, so several controllers on one window get
    // separate entries; removal must pass the same id.
    if (!set(window, &ChainedProcedure, reinterpret_cast<UINT_PTR>(link_), reinterpret_cast<DWORD_PTR>(link_))) {
        const DWORD code = GetLastError();
        return code ? code : ERROR_INVALID_WINDOW_HANDLE;
    }
    chained_ = true;
    return 0;
}

DWORD WindowSubclass::InstallReplacing(HWND window)
{
    // One replaced procedure per window: the property has room for one link.
    if (GetPropA(window, kLinkProperty)) return ERROR_ALREADY_EXISTS;
    // Set before the procedure is replaced, because ReplacingProcedure hands messages to
    // DefWindowProcA when it finds no link.
    if (!SetPropA(window, kLinkProperty, link_)) return GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    // SetWindowLongPtrA returns the previous value, so zero means failure only together with an
    // error code set after this reset.
    SetLastError(0);
    const LONG_PTR original =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacingProcedure));
    const DWORD code = GetLastError();
    if (!original && code) {
        RemovePropA(window, kLinkProperty);
        return code;
    }
    link_->next.original = reinterpret_cast<WNDPROC>(original);
    chained_ = false;
    return 0;
}

void WindowSubclass::Remove(bool windowGoing)
{
    if (!link_) return;
    SubclassLink* link = link_;
    // Cleared first, so a second Remove, such as the destructor's after WM_NCDESTROY, returns at
    // once.
    link_ = nullptr;
    // Another procedure was put in front of ours: taking ours out would cut
    // it off too. Ours stays, passing messages on, until the window goes.
    if (!windowGoing && GetWindowLongPtrA(window_, GWLP_WNDPROC) != firstProcedure_) {
        link->controller = nullptr;
        return;
    }
    if (chained_) {
        link->removeWindowSubclass(window_, &ChainedProcedure, reinterpret_cast<UINT_PTR>(link));
    } else {
        if (!windowGoing)
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(link->next.original));
        RemovePropA(window_, kLinkProperty);
    }
    std::free(link);
}

}  // namespace orvane

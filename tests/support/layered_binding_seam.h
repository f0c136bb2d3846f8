// SPDX-License-Identifier: MIT
// LayeredBindingSeam: watches and steers how one module binds the
// layered-window functions. While it lives, the module's imports of
// LoadLibraryA, GetProcAddress and FreeLibrary go to recording versions that
// forward to the real ones; a load can be refused and one name made missing.
//
//   LayeredBindingSeam seam(ThisProgram());                     record only
//   LayeredBindingSeam seam(OrvaneDll(), "UpdateLayeredWindow");
//       every controller opened meanwhile binds one function short and takes
//       the emulated renderer: the emulated path through the exports
//
//   OpenTalvoWindowOnPath(window, timer, emulated)
//       OpenTalvoWindow through orvane.dll, with that seam while it opens when
//       `emulated`, so that the controller takes the emulated renderer
//
// One at a time. Nothing in the library changes.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"

namespace orvane_test {

class LayeredBindingSeam : public ActiveSeam<LayeredBindingSeam> {
public:
    // `missing`: GetProcAddress answers null for this name (none when empty).
    explicit LayeredBindingSeam(HMODULE module, const char* missing = "");

    bool applied() const { return load_.applied() && find_.applied() && free_.applied(); }

    std::vector<std::string> loaded;      // names given to LoadLibraryA
    std::vector<HMODULE> loadResults;     // what each load answered
    std::vector<std::string> lookedUp;    // names given to GetProcAddress ("#ordinal" for ordinals)
    std::vector<HMODULE> freed;           // modules given to FreeLibrary

    bool refuseLoad = false;              // LoadLibraryA answers null
    std::string missing;                  // GetProcAddress answers null for this name

private:
    static HMODULE WINAPI Load(LPCSTR name);
    static FARPROC WINAPI Find(HMODULE module, LPCSTR name);
    static BOOL WINAPI Free(HMODULE module);

    ImportHook<decltype(LoadLibraryA)> load_;
    ImportHook<decltype(GetProcAddress)> find_;
    ImportHook<decltype(FreeLibrary)> free_;
};

// For tests linked to orvane.dll: a controller on the emulated path when
// `emulated`, else on the path the system offers.
inline HTALVOWINDOW OpenTalvoWindowOnPath(HWND window, UINT timerId, bool emulated)
{
    std::unique_ptr<LayeredBindingSeam> binding;
    if (emulated) binding = std::make_unique<LayeredBindingSeam>(OrvaneDll(), "UpdateLayeredWindow");
    return OpenTalvoWindow(window, timerId);
}

}  // namespace orvane_test

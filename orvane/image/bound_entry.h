// SPDX-License-Identifier: MIT
// An entry point of a DLL loaded at run time, as its own function type.
#pragma once

#include <windows.h>

namespace orvane {

// FARPROC to the entry point's own type; the detour through void(*)()
// tells the compiler the signature change is meant. Null when missing.
template <typename Proc>
Proc Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace orvane

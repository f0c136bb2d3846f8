#include "tests/support/emulated_binding.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace orvane_test {
namespace {

FARPROC WINAPI GetProcAddressWithoutUpdateLayeredWindow(HMODULE module, LPCSTR name)
{
    // Names below 0x10000 are ordinals, not strings.
    const bool byName = reinterpret_cast<uintptr_t>(name) > 0xFFFF;
    if (byName && std::strcmp(name, "UpdateLayeredWindow") == 0) return nullptr;
    return GetProcAddress(module, name);  // this program's own import: not patched
}

}  // namespace

EmulatedBinding::EmulatedBinding()
    : patch_(GetModuleHandleA("orvane.dll"), "KERNEL32.dll", "GetProcAddress",
             reinterpret_cast<void*>(&GetProcAddressWithoutUpdateLayeredWindow))
{
}

}  // namespace orvane_test

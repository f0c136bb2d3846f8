// SPDX-License-Identifier: MIT
#include "tests/support/layered_binding_seam.h"

namespace orvane_test {

LayeredBindingSeam::LayeredBindingSeam(HMODULE module, const char* missingName)
    : missing(missingName),
      load_(module, "kernel32.dll", "LoadLibraryA", &Load),
      find_(module, "kernel32.dll", "GetProcAddress", &Find),
      free_(module, "kernel32.dll", "FreeLibrary", &Free)
{
}

HMODULE WINAPI LayeredBindingSeam::Load(LPCSTR name)
{
    LayeredBindingSeam& seam = active();
    seam.loaded.push_back(name ? name : "");
    HMODULE module = seam.refuseLoad ? nullptr : seam.load_.original()(name);
    seam.loadResults.push_back(module);
    return module;
}

FARPROC WINAPI LayeredBindingSeam::Find(HMODULE module, LPCSTR name)
{
    LayeredBindingSeam& seam = active();
    // Names below 0x10000 are ordinals, not strings; nothing here looks one
    // up. (On 64 bits a real name's address may have a zero high word.)
    const std::string text = IS_INTRESOURCE(name) ? "#ordinal" : name;
    seam.lookedUp.push_back(text);
    if (text == seam.missing) return nullptr;
    return seam.find_.original()(module, name);
}

BOOL WINAPI LayeredBindingSeam::Free(HMODULE module)
{
    LayeredBindingSeam& seam = active();
    seam.freed.push_back(module);
    return seam.free_.original()(module);
}

}  // namespace orvane_test

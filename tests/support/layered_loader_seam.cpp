#include "tests/support/layered_loader_seam.h"

namespace orvane_test {
namespace {

LoaderSeam* active = nullptr;

// The real functions, through the slots' previous targets: when the patched
// module is the test program itself, a plain call would come back here.
template <typename Function>
Function* Original(const ImportPatch& patch)
{
    return reinterpret_cast<Function*>(patch.original());
}

}  // namespace

LoaderSeam::LoaderSeam(HMODULE module)
    : load_(module, "kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(&Load)),
      find_(module, "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&Find)),
      free_(module, "kernel32.dll", "FreeLibrary", reinterpret_cast<void*>(&Free))
{
    active = this;
}

LoaderSeam::~LoaderSeam()
{
    active = nullptr;
}

HMODULE WINAPI LoaderSeam::Load(LPCSTR name)
{
    active->loaded.push_back(name ? name : "");
    HMODULE module = active->refuseLoad ? nullptr : Original<decltype(LoadLibraryA)>(active->load_)(name);
    active->loadResults.push_back(module);
    return module;
}

FARPROC WINAPI LoaderSeam::Find(HMODULE module, LPCSTR name)
{
    // Ordinals are not names; nothing here looks one up.
    const std::string text = HIWORD(reinterpret_cast<ULONG_PTR>(name)) ? name : "#ordinal";
    active->lookedUp.push_back(text);
    if (text == active->missing) return nullptr;
    return Original<decltype(GetProcAddress)>(active->find_)(module, name);
}

BOOL WINAPI LoaderSeam::Free(HMODULE module)
{
    active->freed.push_back(module);
    return Original<decltype(FreeLibrary)>(active->free_)(module);
}

}  // namespace orvane_test

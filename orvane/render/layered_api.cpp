#include "orvane/render/layered_api.h"

namespace orvane {
namespace {

// FARPROC to the entry point's own type; the detour through void(*)()
// tells the compiler the signature change is meant.
template <typename Proc>
Proc Bind(HMODULE module, const char* name)
{
    FARPROC found = GetProcAddress(module, name);
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

LayeredApi::LayeredApi()
{
    module = LoadLibraryA("USER32.DLL");
    if (module) {
        setLayeredWindowAttributes =
            Bind<SetLayeredWindowAttributesProc>(module, "SetLayeredWindowAttributes");
        updateLayeredWindow = Bind<UpdateLayeredWindowProc>(module, "UpdateLayeredWindow");
    }
    // One missing function is as good as none.
    available = setLayeredWindowAttributes && updateLayeredWindow;
}

LayeredApi::~LayeredApi()
{
    if (module) FreeLibrary(module);
}

}  // namespace orvane

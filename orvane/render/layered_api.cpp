// SPDX-License-Identifier: MIT
#include "orvane/render/layered_api.h"

#include "orvane/image/bound_entry.h"

namespace orvane {

// Looks the entry points up once, at construction, and keeps the module loaded until destruction,
// so the bound pointers must not be called after the object is gone.
LayeredApi::LayeredApi()
{
    module = LoadLibraryA("USER32.DLL");
    if (module) {
        setLayeredWindowAttributes =
            Bind<SetLayeredWindowAttributesProc>(module, "SetLayeredWindowAttributes");
        updateLayeredWindow = Bind<UpdateLayeredWindowProc>(module, "UpdateLayeredWindow");
        // Left out of `available`, so a caller must test this pointer itself before calling
        // through it.
        updateLayeredWindowIndirect =
            Bind<UpdateLayeredWindowIndirectProc>(module, "UpdateLayeredWindowIndirect");
    }
    // One missing function is as good as none.
    available = setLayeredWindowAttributes && updateLayeredWindow;
}

LayeredApi::~LayeredApi()
{
    if (module) FreeLibrary(module);
}

}  // namespace orvane

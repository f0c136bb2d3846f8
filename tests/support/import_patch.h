// Test seam: replace one entry of a module's import address table, so a test
// can watch or steer what the library asks of the system (LoadLibraryA,
// GetProcAddress, ...) without any switch in the library. Restored on scope exit.
#pragma once

#include <windows.h>

namespace orvane_test {

// Points `module`'s import of `dll`!`function` at `replacement` while alive.
// `original()` is the previous target (null when the import was not found).
class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool applied() const { return slot_ != nullptr; }
    void* original() const { return original_; }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace orvane_test

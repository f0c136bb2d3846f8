// LoaderSeam: watches and steers how one module binds the layered-window
// functions. While alive it patches the module's imports of LoadLibraryA,
// GetProcAddress and FreeLibrary with recording versions that forward to the
// real ones, and can make a load fail or one name go missing. One at a time.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/import_patch.h"

namespace orvane_test {

class LoaderSeam {
public:
    explicit LoaderSeam(HMODULE module);
    ~LoaderSeam();
    LoaderSeam(const LoaderSeam&) = delete;
    LoaderSeam& operator=(const LoaderSeam&) = delete;

    bool applied() const { return load_.applied() && find_.applied() && free_.applied(); }

    std::vector<std::string> loaded;      // names given to LoadLibraryA
    std::vector<HMODULE> loadResults;     // what each load answered
    std::vector<std::string> lookedUp;    // names given to GetProcAddress
    std::vector<HMODULE> freed;           // modules given to FreeLibrary

    bool refuseLoad = false;              // LoadLibraryA answers null
    std::string missing;                  // GetProcAddress answers null for this name

private:
    static HMODULE WINAPI Load(LPCSTR name);
    static FARPROC WINAPI Find(HMODULE module, LPCSTR name);
    static BOOL WINAPI Free(HMODULE module);

    ImportPatch load_;
    ImportPatch find_;
    ImportPatch free_;
};

}  // namespace orvane_test

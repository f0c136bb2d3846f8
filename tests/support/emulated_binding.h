// Test seam: reach the emulated renderer through the exports. While an
// EmulatedBinding lives, orvane.dll looks up "UpdateLayeredWindow" in vain
// (its import of GetProcAddress answers null for that one name and forwards
// every other), so each controller opened meanwhile binds one function short
// and takes the emulated renderer. Nothing in the DLL itself changes.
#pragma once

#include "tests/support/import_patch.h"

namespace orvane_test {

class EmulatedBinding {
public:
    EmulatedBinding();

    // False when orvane.dll is not loaded or does not import GetProcAddress.
    bool applied() const { return patch_.applied(); }

private:
    ImportPatch patch_;
};

}  // namespace orvane_test

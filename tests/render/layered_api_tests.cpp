// SPDX-License-Identifier: MIT
// The binding of the layered-window functions, watched through the test
// program's own imports (the library is linked into it).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "orvane/render/layered_api.h"
#include "tests/support/layered_binding_seam.h"

using orvane::LayeredApi;
using orvane_test::LayeredBindingSeam;
using orvane_test::ThisProgram;

namespace {

// Checks how a LayeredApi loads user32, looks up its entry points and gives the module back, from
// the calls a LayeredBindingSeam records. Construction does the load and the lookups and
// destruction does the free, so each test puts its seam in place first. Where the free is checked,
// the binding ends its life while the seam still records. The lists are in lookup order, and
// kBothNames holds the two functions a binding needs to report itself available.
const std::vector<std::string> kBothNames = {"SetLayeredWindowAttributes", "UpdateLayeredWindow"};
const std::vector<std::string> kAllNames = {"SetLayeredWindowAttributes", "UpdateLayeredWindow",
                                            "UpdateLayeredWindowIndirect"};

}  // namespace

TEST(LayeredApi, BindsTheFunctionsOfUser32AndFreesItOnce)
{
    // Held here too, so the module is the one this program sees.
    HMODULE user32 = LoadLibraryA("user32.dll");
    // Looked up before the seam exists, so these calls stay out of seam.lookedUp.
    FARPROC realSet = GetProcAddress(user32, "SetLayeredWindowAttributes");
    FARPROC realUpdate = GetProcAddress(user32, "UpdateLayeredWindow");
    FARPROC realIndirect = GetProcAddress(user32, "UpdateLayeredWindowIndirect");
    ASSERT_NE(nullptr, realIndirect);

    LayeredBindingSeam seam(ThisProgram());
    ASSERT_TRUE(seam.applied());
    {
        LayeredApi api;
        EXPECT_TRUE(api.available);
        EXPECT_EQ(user32, api.module);
        EXPECT_EQ(reinterpret_cast<void*>(realSet), reinterpret_cast<void*>(api.setLayeredWindowAttributes));
        EXPECT_EQ(reinterpret_cast<void*>(realUpdate), reinterpret_cast<void*>(api.updateLayeredWindow));
        EXPECT_EQ(reinterpret_cast<void*>(realIndirect), reinterpret_cast<void*>(api.updateLayeredWindowIndirect));
        // The comparison is exact: one load, under this spelling of the name.
        EXPECT_EQ(std::vector<std::string>{"USER32.DLL"}, seam.loaded);
        EXPECT_EQ(kAllNames, seam.lookedUp);
        EXPECT_TRUE(seam.freed.empty());
    }
    // Checked before the test gives back its own reference, so that release cannot count here.
    EXPECT_EQ(std::vector<HMODULE>{user32}, seam.freed);
    FreeLibrary(user32);
}

TEST(LayeredApi, OneMissingFunctionIsAsGoodAsNone)
{
    for (const std::string& missing : kBothNames) {
        SCOPED_TRACE(missing);
        LayeredBindingSeam seam(ThisProgram(), missing.c_str());
        {
            LayeredApi api;
            EXPECT_FALSE(api.available);
            EXPECT_NE(nullptr, api.module);
            const bool setFound = api.setLayeredWindowAttributes != nullptr;
            const bool updateFound = api.updateLayeredWindow != nullptr;
            // With SetLayeredWindowAttributes missing, setFound must be false and updateFound
            // true; with UpdateLayeredWindow missing, the reverse.
            EXPECT_EQ(missing != kBothNames[0], setFound);
            EXPECT_EQ(missing != kBothNames[1], updateFound);
        }
        // The module was loaded, so it is freed even though it is of no use.
        EXPECT_EQ(1u, seam.freed.size());
    }
}

TEST(LayeredApi, WithoutTheIndirectUploadTheOtherTwoStillServe)
{
    // Declared before the binding, so it is destroyed after it.
    LayeredBindingSeam seam(ThisProgram(), "UpdateLayeredWindowIndirect");
    LayeredApi api;
    EXPECT_TRUE(api.available);
    EXPECT_NE(nullptr, api.updateLayeredWindow);
    EXPECT_EQ(nullptr, api.updateLayeredWindowIndirect);
}

TEST(LayeredApi, FailedLoadLooksUpNothingAndFreesNothing)
{
    LayeredBindingSeam seam(ThisProgram());
    // Must be set before the binding is constructed, because the load is tried there.
    seam.refuseLoad = true;
    {
        LayeredApi api;
        EXPECT_FALSE(api.available);
        EXPECT_EQ(nullptr, api.module);
        EXPECT_EQ(nullptr, api.setLayeredWindowAttributes);
        EXPECT_EQ(nullptr, api.updateLayeredWindow);
        EXPECT_EQ(nullptr, api.updateLayeredWindowIndirect);
    }
    // The refused attempt is logged too: it was made once and not repeated.
    EXPECT_EQ(1u, seam.loaded.size());
    EXPECT_TRUE(seam.lookedUp.empty());
    EXPECT_TRUE(seam.freed.empty());
}

TEST(LayeredApi, EachBindingHoldsItsOwnReference)
{
    LayeredBindingSeam seam(ThisProgram());
    // On the heap, so that one binding can end while the other lives on.
    auto* first = new LayeredApi;
    auto* second = new LayeredApi;
    EXPECT_EQ(2u, seam.loaded.size());
    delete first;
    EXPECT_EQ(1u, seam.freed.size());
    // The second binding's reference keeps its entry points callable.
    EXPECT_TRUE(second->available);
    delete second;
    ASSERT_EQ(2u, seam.freed.size());
    // The bindings are deleted in the order they were made, so loads and frees pair up by index.
    EXPECT_EQ(seam.loadResults[0], seam.freed[0]);
    EXPECT_EQ(seam.loadResults[1], seam.freed[1]);
}

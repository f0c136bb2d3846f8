// SPDX-License-Identifier: MIT
// Import hooks: replace one entry of a module's import address table while an
// object lives, so a test can watch or steer what the library asks of the
// system without any switch in the library.
//
//   ImportHook<decltype(SetWindowLongA)> hook(ThisProgram(), "user32.dll", "SetWindowLongA", &Record);
//   hook.applied()     false when the module does not import that function
//   hook.original()    the previous target, typed: call it from the replacement
//                      (a plain call of a patched import would come back to it)
//
// A replacement is a plain function and has no context; a recorder that keeps
// state derives from ActiveSeam<Recorder>, and its replacements reach the one
// live instance through Recorder::active(). One instance of a kind at a time.
#pragma once

#include <windows.h>

namespace orvane_test {

// The test program itself: the module to patch when the library is linked in.
inline HMODULE ThisProgram() { return GetModuleHandleA(nullptr); }

// orvane.dll, for tests linked to it; null when it is not loaded.
inline HMODULE OrvaneDll() { return GetModuleHandleA("orvane.dll"); }

// The untyped slot under ImportHook.
class ImportSlot {
public:
    ImportSlot(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportSlot();
    ImportSlot(const ImportSlot&) = delete;
    ImportSlot& operator=(const ImportSlot&) = delete;

    bool applied() const { return slot_ != nullptr; }
    void* original() const { return original_; }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

template <typename Function>
class ImportHook {
public:
    ImportHook(HMODULE module, const char* dll, const char* function, Function* replacement)
        : slot_(module, dll, function, reinterpret_cast<void*>(replacement))
    {
    }

    bool applied() const { return slot_.applied(); }
    Function* original() const { return reinterpret_cast<Function*>(slot_.original()); }

private:
    ImportSlot slot_;
};

// Base of a recorder whose replacements need its state: Recorder::active() is
// the live instance from the start of its construction to its destruction.
template <typename Recorder>
class ActiveSeam {
public:
    ActiveSeam(const ActiveSeam&) = delete;
    ActiveSeam& operator=(const ActiveSeam&) = delete;

    static Recorder& active() { return *active_; }

protected:
    ActiveSeam() { active_ = static_cast<Recorder*>(this); }
    ~ActiveSeam() { active_ = nullptr; }

private:
    static inline Recorder* active_ = nullptr;
};

}  // namespace orvane_test

// SPDX-License-Identifier: MIT
// WicSession: what one decode needs from the system, for the length of one
// call. ole32.dll is loaded at run time (the library imports nothing beyond
// KERNEL32, USER32, GDI32 and msvcrt); COM is initialised on the calling
// thread when the thread has not done so, and only that initialisation is
// undone; the imaging factory is released before COM is.
#pragma once

#include <windows.h>

struct IWICImagingFactory;

namespace orvane {

class WicSession {
public:
    WicSession();
    ~WicSession();
    WicSession(const WicSession&) = delete;
    WicSession& operator=(const WicSession&) = delete;

    // S_OK when factory() can be used, else why not.
    HRESULT status() const { return status_; }
    IWICImagingFactory* factory() const { return factory_; }

private:
    using UninitializeProc = void(WINAPI*)();

    HMODULE ole32_ = nullptr;
    UninitializeProc uninitialize_ = nullptr;  // set when this session initialised COM
    IWICImagingFactory* factory_ = nullptr;
    HRESULT status_ = E_FAIL;
};

}  // namespace orvane

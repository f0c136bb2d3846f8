// SPDX-License-Identifier: MIT
#include "orvane/image/wic_session.h"

#include <objbase.h>
#include <wincodec.h>

#include "orvane/image/bound_entry.h"

namespace orvane {
namespace {

using InitializeExProc = HRESULT(WINAPI*)(void* reserved, DWORD mode);
using CreateInstanceProc = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);

// The imaging factory's class and interface, spelled out here: the library
// links no GUID library.
const CLSID kImagingFactoryClass = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
const IID kImagingFactoryInterface = {0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};

}  // namespace

WicSession::WicSession()
{
    ole32_ = LoadLibraryA("ole32.dll");
    if (!ole32_) {
        status_ = HRESULT_FROM_WIN32(GetLastError());
        return;
    }
    const auto initialize = Bind<InitializeExProc>(ole32_, "CoInitializeEx");
    const auto uninitialize = Bind<UninitializeProc>(ole32_, "CoUninitialize");
    const auto createInstance = Bind<CreateInstanceProc>(ole32_, "CoCreateInstance");
    if (!initialize || !uninitialize || !createInstance) {
        status_ = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        return;
    }
    // S_OK and S_FALSE each count once and are undone once. A thread already
    // in the multithreaded apartment answers RPC_E_CHANGED_MODE: COM is up,
    // and the factory works in either apartment, so go on without touching it.
    const HRESULT initialized = initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (SUCCEEDED(initialized)) {
        uninitialize_ = uninitialize;
    } else if (initialized != RPC_E_CHANGED_MODE) {
        status_ = initialized;
        return;
    }
    status_ = createInstance(kImagingFactoryClass, nullptr, CLSCTX_INPROC_SERVER, kImagingFactoryInterface,
                             reinterpret_cast<void**>(&factory_));
    if (FAILED(status_)) factory_ = nullptr;
}

WicSession::~WicSession()
{
    if (factory_) factory_->Release();
    if (uninitialize_) uninitialize_();
    if (ole32_) FreeLibrary(ole32_);
}

}  // namespace orvane

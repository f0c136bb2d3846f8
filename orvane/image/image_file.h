// SPDX-License-Identifier: MIT
// Images decoded from files and memory blocks by the system's imaging
// component: the first frame, as a new 32-bit top-down LayeredImage with
// straight (not premultiplied) colour; a picture without alpha comes out
// opaque. The exports premultiply it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "orvane/image/layered_image.h"

namespace orvane {

// Where the encoded picture is: a file (path set) or a memory block.
struct EncodedImage {
    const wchar_t* path;
    const uint8_t* data;
    DWORD size;
};

// The new image, owned by the caller; null on failure, with *error the
// reason as a thread's last error (ErrorFromHresult).
LayeredImage* DecodeImage(const EncodedImage& source, DWORD* error);

// An HRESULT as a last-error code: Win32 codes wrapped in an HRESULT come
// out as themselves, E_OUTOFMEMORY as ERROR_NOT_ENOUGH_MEMORY, every other
// failure (the imaging component's own codes) as the HRESULT value.
DWORD ErrorFromHresult(HRESULT result);

}  // namespace orvane

// SPDX-License-Identifier: MIT
// The version of the DLL a program loaded, packed as the header's ORVANE_VERSION.
#include "orvane/api/orvane.h"

extern "C" DWORD WINAPI GetOrvaneVersion(void)
{
    return ORVANE_VERSION;
}

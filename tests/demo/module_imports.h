// SPDX-License-Identifier: MIT
// The DLL names a PE file imports, read from the file itself (no loading).
#pragma once

#include <string>
#include <vector>

namespace orvane_test {

// Upper-case DLL names of the import directory; empty when the file cannot
// be read or is not a PE image.
std::vector<std::string> ImportedDlls(const char* path);

}  // namespace orvane_test

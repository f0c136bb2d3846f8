// SPDX-License-Identifier: MIT
#include "tests/demo/module_imports.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvane_test {
namespace {

// Turns a relative virtual address into a file offset through the section
// table; 0 when no section holds it.
size_t FileOffset(const IMAGE_NT_HEADERS* nt, DWORD rva)
{
    // The section headers follow the NT headers directly, so the macro needs only nt to find the
    // first one.
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // An image may leave VirtualSize at zero, and the raw size then bounds the section. With
        // VirtualAddress 0x2000 and PointerToRawData 0x600, rva 0x2010 gives file offset 0x610.
        const DWORD size = section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
            return rva - section->VirtualAddress + section->PointerToRawData;
    }
    return 0;
}

}  // namespace

std::vector<std::string> ImportedDlls(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return names;
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    // e_lfanew is signed: a negative value has to be turned away before the cast to size_t makes
    // it huge.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 ||
        bytes.size() < static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS))
        return names;
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes.data() + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return names;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    size_t at = FileOffset(nt, directory.VirtualAddress);
    // An offset of zero means that no section holds the directory, so the list stays empty.
    // Otherwise the walk ends at the entry whose Name is zero, or where a whole descriptor no
    // longer fits in the file.
    while (at && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size()) {
        IMAGE_IMPORT_DESCRIPTOR entry;
        // Copied out because the file offset need not be aligned for the struct.
        std::memcpy(&entry, bytes.data() + at, sizeof entry);
        if (!entry.Name) break;
        const size_t name = FileOffset(nt, entry.Name);
        if (!name || name >= bytes.size()) break;
        // The length is capped at the end of the file, so a name without its terminator is not
        // read past the buffer.
        std::string text(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name));
        // toupper is undefined for negative values other than EOF, which a plain char above 0x7F
        // can be.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(text);
        at += sizeof entry;
    }
    return names;
}

}  // namespace orvane_test

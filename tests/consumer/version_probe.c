/* SPDX-License-Identifier: MIT */
/* Reads a binary's version resource the way Windows does (version.dll) and
 * checks it against the project version; for the DLL also the header's
 * version macros and what the loaded DLL's GetOrvaneVersion answers.
 * Usage: version_probe <file> <major.minor.patch> <original file name> dll|app
 * Prints what it found; exits 0 only when every field matches. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <orvane.h>

/* Mismatches counted by expect; main turns a count above zero into exit code 1. */
static int failures;

/* Records a mismatch and carries on, so one run reports every field that is wrong instead of
   stopping at the first. */
static void expect(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "version_probe: %s does not match\n", what);
        ++failures;
    }
}

/* Looks the name up in the string table for language 0409, code page 04B0; strings stored only
   under another table are not found. The result points into block, so it must not be used after
   block is freed. A missing string comes back as "", never null, which lets callers pass it
   straight to strcmp and strstr. */
static const char *StringValue(void *block, const char *name)
{
    char path[128];
    char *value = NULL;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    if (!VerQueryValueA(block, path, (void **)&value, &length) || !value)
        return "";
    return value;
}

int main(int argc, char **argv)
{
    unsigned major, minor, patch;
    DWORD ignored, size;
    void *block;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixedLength = 0;
    const char *fields[] = {"FileDescription", "FileVersion", "ProductVersion",
                            "OriginalFilename", "InternalName", "ProductName", "LegalCopyright"};
    size_t i;

    /* The version is needed both as three numbers, for the binary fields and macros, and as the
       original text, for the string fields. */
    if (argc != 5 || sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
        fprintf(stderr, "usage: version_probe <file> <major.minor.patch> <name> dll|app\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        fprintf(stderr, "version_probe: %s has no version resource\n", argv[1]);
        return 1;
    }
    block = malloc(size);
    /* The order matters: each test relies on the one before it. The root query "\\" sets fixed to
       a structure inside block, and the length test ensures all of it is there before it is read. */
    if (!block || !GetFileVersionInfoA(argv[1], 0, size, block) ||
        !VerQueryValueA(block, "\\", (void **)&fixed, &fixedLength) || !fixed ||
        fixedLength < sizeof *fixed) {
        fprintf(stderr, "version_probe: cannot read the version resource of %s\n", argv[1]);
        return 1;
    }

    printf("%s:\n  FILEVERSION %u.%u.%u.%u  PRODUCTVERSION %u.%u.%u.%u  FILETYPE %lu\n", argv[1],
           (unsigned)HIWORD(fixed->dwFileVersionMS), (unsigned)LOWORD(fixed->dwFileVersionMS),
           (unsigned)HIWORD(fixed->dwFileVersionLS), (unsigned)LOWORD(fixed->dwFileVersionLS),
           (unsigned)HIWORD(fixed->dwProductVersionMS), (unsigned)LOWORD(fixed->dwProductVersionMS),
           (unsigned)HIWORD(fixed->dwProductVersionLS), (unsigned)LOWORD(fixed->dwProductVersionLS),
           (unsigned long)fixed->dwFileType);
    /* Printed before the checks, so the actual values are on record when one fails; a missing
       string shows as blank. */
    for (i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        printf("  %s: %s\n", fields[i], StringValue(block, fields[i]));

    expect(fixed->dwSignature == 0xFEEF04BD, "signature");
    /* MAKELONG takes the low word first: 1.2.3 gives 0x00010002 and 0x00030000. The fourth part
       must be 0. */
    expect(fixed->dwFileVersionMS == (DWORD)MAKELONG(minor, major) &&
           fixed->dwFileVersionLS == (DWORD)MAKELONG(0, patch), "FILEVERSION");
    expect(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
           fixed->dwProductVersionLS == fixed->dwFileVersionLS, "PRODUCTVERSION");
    /* Any fourth argument other than "dll" is treated as an application. */
    expect(fixed->dwFileType == (strcmp(argv[4], "dll") == 0 ? VFT_DLL : VFT_APP), "FILETYPE");
    expect(strcmp(StringValue(block, "FileVersion"), argv[2]) == 0, "FileVersion");
    expect(strcmp(StringValue(block, "ProductVersion"), argv[2]) == 0, "ProductVersion");
    expect(strcmp(StringValue(block, "OriginalFilename"), argv[3]) == 0, "OriginalFilename");
    expect(StringValue(block, "FileDescription")[0] != '\0', "FileDescription");
    expect(strstr(StringValue(block, "LegalCopyright"), "MIT License") != NULL, "LegalCopyright");
    /* From here on fixed and the strings are gone. */
    free(block);

    /* These macros were compiled into this program, so they are checked for an application too. */
    expect(ORVANE_VERSION_MAJOR == major && ORVANE_VERSION_MINOR == minor &&
           ORVANE_VERSION_PATCH == patch, "orvane.h's ORVANE_VERSION_*");
    expect(ORVANE_VERSION == ORVANE_MAKE_VERSION(major, minor, patch), "orvane.h's ORVANE_VERSION");
    if (strcmp(argv[4], "dll") == 0) {
        /* The DLL loaded from the file given, as a program would find it. */
        HMODULE module = LoadLibraryA(argv[1]);
        PFN_GetOrvaneVersion getVersion =
            module ? (PFN_GetOrvaneVersion)(void (*)(void))GetProcAddress(module, "GetOrvaneVersion") : NULL;
        /* Without the module or the export this stays 0, and the failure is reported below instead
           of calling through null. */
        DWORD loaded = getVersion ? getVersion() : 0;
        printf("  GetOrvaneVersion: 0x%06lX\n", (unsigned long)loaded);
        expect(getVersion != NULL, "GetOrvaneVersion export");
        expect(loaded == (DWORD)ORVANE_MAKE_VERSION(major, minor, patch), "GetOrvaneVersion");
        if (module)
            FreeLibrary(module);
    }
    return failures == 0 ? 0 : 1;
}

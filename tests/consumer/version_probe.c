/* Reads a binary's version resource the way Windows does (version.dll) and
 * checks it against the project version.
 * Usage: version_probe <file> <major.minor.patch> <original file name> dll|app
 * Prints what it found; exits 0 only when every field matches. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int failures;

static void expect(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "version_probe: %s does not match\n", what);
        ++failures;
    }
}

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
                            "OriginalFilename", "InternalName", "ProductName"};
    size_t i;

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
    for (i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        printf("  %s: %s\n", fields[i], StringValue(block, fields[i]));

    expect(fixed->dwSignature == 0xFEEF04BD, "signature");
    expect(fixed->dwFileVersionMS == (DWORD)MAKELONG(minor, major) &&
           fixed->dwFileVersionLS == (DWORD)MAKELONG(0, patch), "FILEVERSION");
    expect(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
           fixed->dwProductVersionLS == fixed->dwFileVersionLS, "PRODUCTVERSION");
    expect(fixed->dwFileType == (strcmp(argv[4], "dll") == 0 ? VFT_DLL : VFT_APP), "FILETYPE");
    expect(strcmp(StringValue(block, "FileVersion"), argv[2]) == 0, "FileVersion");
    expect(strcmp(StringValue(block, "ProductVersion"), argv[2]) == 0, "ProductVersion");
    expect(strcmp(StringValue(block, "OriginalFilename"), argv[3]) == 0, "OriginalFilename");
    expect(StringValue(block, "FileDescription")[0] != '\0', "FileDescription");
    free(block);
    return failures == 0 ? 0 : 1;
}

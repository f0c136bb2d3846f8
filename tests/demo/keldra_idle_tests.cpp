// SPDX-License-Identifier: MIT
// keldra when the library can show no image: it must sit idle, not spin on
// WM_PAINT. keldra is started under the debug interface and, before any of
// its code runs, two imports of its orvane.dll are pointed at a stub that
// answers 0: LoadLibraryA (no layered-window functions, so the emulated path)
// and ExtCreateRegion (so the image's shape, and with it the image, cannot
// be made). Nothing in keldra or the DLL knows of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename T>
bool Read(HANDLE process, uintptr_t address, T* out)
{
    SIZE_T done = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), out, sizeof *out, &done) &&
           done == sizeof *out;
}

std::string ReadString(HANDLE process, uintptr_t address)
{
    std::string text;
    char c = 0;
    while (text.size() < 256 && Read(process, address + text.size(), &c) && c) text += c;
    return text;
}

// keldra is built for the same architecture as this test: its headers and
// import slots are this program's IMAGE_NT_HEADERS and pointer-sized thunks.

// The module's name in its own export directory.
std::string ExportName(HANDLE process, uintptr_t base)
{
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS nt;
    if (!Read(process, base, &dos) || !Read(process, base + dos.e_lfanew, &nt)) return "";
    const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exports;
    if (!directory.VirtualAddress || !Read(process, base + directory.VirtualAddress, &exports)) return "";
    return ReadString(process, base + exports.Name);
}

// Points the module's import of dll!function at `target`; false when not found.
bool PatchImport(HANDLE process, uintptr_t base, const char* dll, const char* function, uintptr_t target)
{
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS nt;
    if (!Read(process, base, &dos) || !Read(process, base + dos.e_lfanew, &nt)) return false;
    const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (uintptr_t at = base + directory.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR entry;
        if (!Read(process, at, &entry) || !entry.Name) return false;
        if (lstrcmpiA(ReadString(process, base + entry.Name).c_str(), dll) != 0) continue;
        const uintptr_t names = base + (entry.OriginalFirstThunk ? entry.OriginalFirstThunk : entry.FirstThunk);
        for (uintptr_t i = 0;; ++i) {
            ULONG_PTR name = 0;
            if (!Read(process, names + sizeof name * i, &name) || !name) return false;
            if (IMAGE_SNAP_BY_ORDINAL(name)) continue;
            if (ReadString(process, base + name + 2) != function) continue;
            void* slot = reinterpret_cast<void*>(base + entry.FirstThunk + sizeof name * i);
            DWORD protection = 0;
            VirtualProtectEx(process, slot, sizeof target, PAGE_READWRITE, &protection);
            SIZE_T done = 0;
            const bool written =
                WriteProcessMemory(process, slot, &target, sizeof target, &done) && done == sizeof target;
            VirtualProtectEx(process, slot, sizeof target, protection, &protection);
            return written;
        }
    }
}

// Runs keldra.exe up to its first instruction under the debugger, patches
// its orvane.dll, and lets it go on its own. Null process on failure.
PROCESS_INFORMATION StartKeldraWithoutImages(std::string* failure)
{
    PROCESS_INFORMATION process = {};
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    char command[] = "keldra.exe";
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &process)) {
        *failure = "cannot start keldra.exe";
        return process;
    }
    std::vector<uintptr_t> modules;
    bool patched = false;
    while (!patched) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, 10000)) {
            *failure = "no debug event";
            break;
        }
        DWORD answer = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            modules.push_back(reinterpret_cast<uintptr_t>(event.u.LoadDll.lpBaseOfDll));
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                answer = DBG_EXCEPTION_NOT_HANDLED;
                break;
            }
            // The loader's breakpoint: every import is bound, no code of keldra has run.
            {
                uintptr_t orvane = 0;
                for (uintptr_t base : modules)
                    if (lstrcmpiA(ExportName(process.hProcess, base).c_str(), "orvane.dll") == 0) orvane = base;
#if defined(_WIN64)
                // xor eax, eax; ret (twice): the caller removes the arguments.
                const uint8_t stubs[16] = {0x31, 0xC0, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90,
                                           0x31, 0xC0, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90};
#else
                // xor eax, eax; ret 4 | xor eax, eax; ret 12 (stdcall: the callee does)
                const uint8_t stubs[16] = {0x31, 0xC0, 0xC2, 0x04, 0x00, 0x90, 0x90, 0x90,
                                           0x31, 0xC0, 0xC2, 0x0C, 0x00, 0x90, 0x90, 0x90};
#endif
                void* code = VirtualAllocEx(process.hProcess, nullptr, sizeof stubs, MEM_COMMIT | MEM_RESERVE,
                                            PAGE_EXECUTE_READWRITE);
                SIZE_T done = 0;
                const uintptr_t at = reinterpret_cast<uintptr_t>(code);
                if (!orvane)
                    *failure = "orvane.dll not among keldra's modules";
                else if (!code || !WriteProcessMemory(process.hProcess, code, stubs, sizeof stubs, &done))
                    *failure = "cannot write the stubs";
                else if (!PatchImport(process.hProcess, orvane, "KERNEL32.dll", "LoadLibraryA", at) ||
                         !PatchImport(process.hProcess, orvane, "GDI32.dll", "ExtCreateRegion", at + 8))
                    *failure = "imports not found";
                FlushInstructionCache(process.hProcess, code, sizeof stubs);
            }
            patched = true;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            *failure = "keldra ended under the debugger";
            patched = true;
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
    }
    DebugSetProcessKillOnExit(FALSE);
    DebugActiveProcessStop(process.dwProcessId);
    return process;
}

// Processor time of keldra's one thread, which runs its message loop. (Wine
// reports no processor time for other processes, GetProcessTimes gives 0;
// it does for their threads.)
uint64_t ProcessorTime100ns(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    const auto value = [](const FILETIME& t) { return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

TEST(KeldraIdle, WithNoImageToShowItUsesAlmostNoProcessorTime)
{
    std::string failure;
    PROCESS_INFORMATION process = StartKeldraWithoutImages(&failure);
    if (!failure.empty() && process.hProcess) {
        // Let go of the debugger, keldra must not outlive the test.
        TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    ASSERT_TRUE(failure.empty()) << failure;
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        window = FindWindowA("TTalvoWindow", "TalvoWindow");
        if (!window) Sleep(25);
    }
    EXPECT_NE(nullptr, window) << "keldra's window did not appear";
    if (window) {
        // The emulated path, and no shape: the window has no region.
        EXPECT_EQ(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
        Sleep(300);  // past its start
        const uint64_t before = ProcessorTime100ns(process.hThread);
        const DWORD start = GetTickCount();
        Sleep(2000);
        const uint64_t used = ProcessorTime100ns(process.hThread) - before;
        const DWORD elapsed = GetTickCount() - start;
        // Idle is a few milliseconds; spinning on WM_PAINT is most of a processor.
        EXPECT_LT(used / 10000, elapsed / 20u) << "milliseconds of processor time in " << elapsed << " ms";
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 5000));
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace

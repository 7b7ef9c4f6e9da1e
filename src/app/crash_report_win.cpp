/*
 * Reports an unhandled fault or std::terminate once, then ends the process with
 * kExitUnexpectedError. InstallCrashReporter routes both into ReportCrash, which claims the report
 * for its thread and has WriteReport write a minidump from a fresh thread into the crash folder
 * and prune older reports. It then logs the code and the module offset, and shows a message box
 * unless QuietCrashReports was called, which can also turn the dump off.
 */
#include "app/crash_report_win.h"

#include <windows.h>
#include <dbghelp.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "app/crash_report.h"
#include "app/last_resort.h"
#include "common/handles_win.h"
#include "common/late_load_win.h"
#include "common/library.h"
#include "common/library_win.h"
#include "common/log_win.h"
#include "resources/version.h"

namespace {

// Raised by the terminate handler so that it takes the same road as a fault.
constexpr DWORD kTerminateException = 0xE0517601;

bool quiet = false;
bool noReport = false;

// The thread reporting a crash; 0 while none is.
LONG reportingThread = 0;

// Lives on the reporting thread's stack and is read by the writer thread; WriteReport keeps owning
// the file handle, and only the writer sets written.
struct DumpJob {
    HANDLE file;
    EXCEPTION_POINTERS* pointers;
    DWORD threadId;
    bool written;
};

// dbghelp is loaded only now: it is large and nothing else needs it.
DWORD WINAPI WriteDump(void* parameter) {
    // When dbghelp or its entry point cannot be found, written stays false and the caller deletes
    // the empty file.
    auto* job = static_cast<DumpJob*>(parameter);
    using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                              PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    const HMODULE dbghelp = LoadSystemLibrary("dbghelp.dll");
    const auto write = dbghelp ? reinterpret_cast<MiniDumpWriteDumpFn>(
                                     reinterpret_cast<void*>(::GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                               : nullptr;
    if (!write) return 1;
    MINIDUMP_EXCEPTION_INFORMATION exception{job->threadId, job->pointers, FALSE};
    job->written = write(::GetCurrentProcess(), ::GetCurrentProcessId(), job->file,
                         static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithThreadInfo),
                         job->pointers ? &exception : nullptr, nullptr, nullptr) != FALSE;
    return 0;
}

// Joins the two 32-bit halves into one count of 100-nanosecond ticks, which orders files by age.
std::uint64_t AsNumber(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void DeleteOldReports(const std::string& folder) {
    std::vector<CrashReportFile> files;
    WIN32_FIND_DATAA found{};
    unique_hfind find(::FindFirstFileA((folder + "\\Quorvane-*.dmp").c_str(), &found));
    if (!find) return;
    do {
        // Folders and reparse points are left out; the remaining names are filtered again by
        // CrashReportsToDelete.
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            files.push_back({found.cFileName, AsNumber(found.ftLastWriteTime)});
    } while (::FindNextFileA(find.get(), &found));
    for (const std::string& name : CrashReportsToDelete(files, kKeptCrashReports))
        ::DeleteFileA((folder + "\\" + name).c_str());
}

// Where the fault happened, as support reads it against Quorvane.dbg: the
// module and the offset in it.
std::string FaultAddress(const void* address) {
    char text[MAX_PATH + 64];
    HMODULE module = nullptr;
    char name[MAX_PATH] = {};
    // The unchanged-refcount flag means no FreeLibrary is owed; an HMODULE is the module's base,
    // so an address 0x1234 past it prints as the file name plus "+0x1234".
    if (address && ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<const char*>(address), &module) &&
        ::GetModuleFileNameA(module, name, MAX_PATH)) {
        const char* base = std::strrchr(name, '\\');
        std::snprintf(text, sizeof text, "%s+0x%lx", base ? base + 1 : name,
                      static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
    } else {
        std::snprintf(text, sizeof text, "0x%p", address);
    }
    return text;
}

// Returns the report's path, or an empty string with why set to the reason.
std::string WriteReport(EXCEPTION_POINTERS* pointers, std::string& why) {
    const std::string folder = CrashReportFolder();
    if (folder.empty()) {
        why = "no local application data folder";
        return {};
    }
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const std::string path = folder + "\\" +
                             CrashReportName(QV_VERSION_TEXT, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                                             now.wSecond);
    unique_hfile file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        why = "the report file could not be made (error " + std::to_string(::GetLastError()) + ")";
        return {};
    }
    // Written from a fresh thread: the faulting one may have no stack left.
    DumpJob job{file.get(), pointers, ::GetCurrentThreadId(), false};
    unique_handle writer(::CreateThread(nullptr, 0, &WriteDump, &job, 0, nullptr));
    // If the thread cannot be made, written stays false and the file is deleted.
    if (writer) ::WaitForSingleObject(writer.get(), 60000);
    // Closed first: opened with no sharing, the file could not be deleted while the handle stays
    // open.
    file.reset();
    if (!job.written) {
        ::DeleteFileA(path.c_str());
        why = "the report could not be written";
        return {};
    }
    // Pruning runs only after a report is written, and the new one is among those kept.
    DeleteOldReports(folder);
    return path;
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    // A fault while reporting one ends at once; a second thread's fault
    // meanwhile waits for the first report to end the process.
    const LONG self = static_cast<LONG>(::GetCurrentThreadId());
    const LONG reporter = ::InterlockedCompareExchange(&reportingThread, self, 0);
    if (reporter == self) ::TerminateProcess(::GetCurrentProcess(), kExitUnexpectedError);
    if (reporter != 0) ::Sleep(INFINITE);
    const DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
    const void* address = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionAddress : nullptr;
    // This reason reaches the log only when noReport skips WriteReport, which otherwise replaces
    // it on failure.
    std::string why = "not written for a run with administrator rights";
    const std::string report = noReport ? std::string() : WriteReport(pointers, why);
    char what[64];
    std::snprintf(what, sizeof what, "exception 0x%08lx", static_cast<unsigned long>(code));
    // The terminate code is logged as std::terminate, any other as eight hex digits, then the
    // fault place and the report path or the reason.
    LogLineWithoutLock(std::string("Crash: ") + (code == kTerminateException ? "std::terminate" : what) + " at " +
                       FaultAddress(address) + "; " + (report.empty() ? "no report: " + why : "report " + report));
    if (!quiet)
        ::MessageBoxA(nullptr, CrashMessage(report).c_str(), QV_PROGRAM_TITLE,
                      MB_OK | MB_ICONSTOP | MB_TASKMODAL | MB_SETFOREGROUND);
    LogLineWithoutLock("End: exit code " + std::to_string(kExitUnexpectedError) + " after a crash");
    ::TerminateProcess(::GetCurrentProcess(), kExitUnexpectedError);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::string CrashReportFolder() {
    // Empty when no local application data folder is found, which WriteReport turns into its
    // reason.
    const std::string local = GetSpecialFolderPath("LOCAL_APPDATA");
    return local.empty() ? std::string() : AddBackslash(local) + "Pelto\\Quorvane\\Crashes";
}

void QuietCrashReports(bool writeNoReport) {
    quiet = true;
    noReport = writeNoReport;
}

void InstallCrashReporter() {
    ::SetUnhandledExceptionFilter(&ReportCrash);
    // Turns std::terminate into a non-continuable structured exception with the program's own
    // code, so ReportCrash handles it like a fault; TerminateProcess ends the process with the
    // same code should RaiseException come back.
    std::set_terminate([] {
        ::RaiseException(kTerminateException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        ::TerminateProcess(::GetCurrentProcess(), kExitUnexpectedError);
    });
}

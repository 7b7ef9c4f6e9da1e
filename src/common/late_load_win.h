#pragma once
#include <windows.h>

#include <string>

// DLLs this program loads after start-up come from System32 alone, by name:
// a DLL planted beside the program, in the current folder or on the PATH
// must never be loaded, least of all when the installer runs the program
// with administrator rights.

// Narrows the process's DLL search to System32. The first thing the program
// does, before anything can load a DLL.
void RestrictDllSearchToSystem32();

// While it lives, folder is searched too for the DLLs that a DLL loaded from
// it depends on: an in-process COM server (Sage's SDO engine) keeps its own
// DLLs beside it, which the narrowed search would not find. Nothing when
// folder is empty or the system cannot add search folders.
class ScopedDllDirectory {
public:
    explicit ScopedDllDirectory(const std::string& folder);
    ~ScopedDllDirectory();
    ScopedDllDirectory(const ScopedDllDirectory&) = delete;
    ScopedDllDirectory& operator=(const ScopedDllDirectory&) = delete;

private:
    void* cookie_ = nullptr;
};

// Loads a Windows DLL from System32; nullptr (last error set) when it cannot.
HMODULE LoadSystemLibrary(const char* name);

// Makes the delay-loaded imports load their DLL through LoadSystemLibrary and
// note each function in the diagnostic log ("Loaded late: dll function") when
// it is first bound, which tells support (and the end-to-end tests) which of
// them a run reached.
void InstallLateImportHook();

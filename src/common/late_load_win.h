#pragma once
#include <windows.h>

// DLLs this program loads after start-up come from System32 alone, by name:
// a DLL planted beside the program, in the current folder or on the PATH
// must never be loaded, least of all when the installer runs the program
// with administrator rights.

// Narrows the process's DLL search to System32. The first thing the program
// does, before anything can load a DLL.
void RestrictDllSearchToSystem32();

// Loads a Windows DLL from System32; nullptr (last error set) when it cannot.
HMODULE LoadSystemLibrary(const char* name);

// Makes the delay-loaded imports load their DLL through LoadSystemLibrary and
// note each function in the diagnostic log ("Loaded late: dll function") when
// it is first bound, which tells support (and the end-to-end tests) which of
// them a run reached.
void InstallLateImportHook();

#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Small helpers shared by the Windows tests.

// A fresh folder under C:\QvTests that is removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Names of the files in folder (not . and ..).
std::vector<std::string> FilesIn(const std::string& folder);

// The folder of the running test program (bin/), where bin/fixtures lies.
std::string TestBinFolder();

// An administrator's policy for a test's company name, where the Group Policy
// client puts it (for the machine: its 64-bit view), written as REG_SZ or,
// with type, as those raw bytes; and the removal of every policy of that
// company in both views.
void SetTestPolicy(const std::string& company, HKEY root, const std::string& section, const std::string& key,
                   const std::string& value, DWORD type = REG_SZ);
void RemoveTestPolicies(const std::string& company);

// How long a test waits for real work (a request to the test server, a
// background check, another process, a window that such work brings up)
// before it gives up. A bound, never a measure: on a loaded machine the work
// may take many times its usual time, and a passing test never waits it out.
inline constexpr std::chrono::seconds kWorkBound{60};
inline constexpr DWORD kWorkBoundMs = 60 * 1000;
// When a wait for real work starting now gives up.
inline std::chrono::steady_clock::time_point WorkDeadline() { return std::chrono::steady_clock::now() + kWorkBound; }
inline bool Before(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() < deadline; }

// Runs pending messages until done() holds or timeout passes; true if it held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWorkBound);

// Answers the next message box of this process from another thread: waits
// for a dialog with the caption, records its text and presses the button.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer(std::string caption, int buttonId);
    ~MessageBoxAnswerer();
    // The text the box showed (empty if none appeared yet).
    std::string Text() const;
    bool Answered() const;

private:
    std::string caption_;
    int buttonId_;
    std::thread thread_;
    mutable CRITICAL_SECTION lock_;
    std::string text_;
    bool answered_ = false;
    volatile bool stop_ = false;
};

// Waits on another thread for a visible top-level window of this process
// whose caption starts with captionStart, runs beforeClose (on that thread)
// and closes the window with WM_CLOSE.
class WindowCloser {
public:
    WindowCloser(std::string captionStart, std::function<void()> beforeClose);
    ~WindowCloser();
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;
    bool Closed() const { return closed_; }

private:
    std::thread thread_;
    volatile bool closed_ = false;
    volatile bool stop_ = false;
};

// What a screen reader reads as the name of window's client object, through
// oleacc as readers ask ("<none>" when there is no object or name).
std::string AccessibleNameOf(HWND window);
// Its role (ROLE_SYSTEM_*), or 0.
long AccessibleRoleOf(HWND window);

// A high-contrast theme for the life of the object: the program sees high
// contrast switched on (Wine cannot switch it) and the system colours turn
// white on black with yellow links, announced as Windows does; the old
// colours come back at the end.
class HighContrastScope {
public:
    HighContrastScope();
    ~HighContrastScope();
    HighContrastScope(const HighContrastScope&) = delete;
    HighContrastScope& operator=(const HighContrastScope&) = delete;
    static constexpr COLORREF kBackground = RGB(0, 0, 0);
    static constexpr COLORREF kText = RGB(255, 255, 255);
    static constexpr COLORREF kLink = RGB(255, 255, 0);

private:
    std::vector<int> elements_;
    std::vector<COLORREF> saved_;
};

// The colour at a point of window's client area as drawn on the screen.
COLORREF PixelOf(HWND window, int x, int y);

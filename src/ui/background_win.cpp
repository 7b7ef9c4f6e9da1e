#include "ui/background_win.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Piece {
    std::function<void()> work;
    HWND notify;
    UINT message;
};

class Threads {
public:
    Threads() { ::InitializeCriticalSection(&lock_); }
    ~Threads() { ::DeleteCriticalSection(&lock_); }

    void Add(HANDLE thread) {
        ::EnterCriticalSection(&lock_);
        Prune();
        handles_.push_back(thread);
        ::LeaveCriticalSection(&lock_);
    }

    std::vector<HANDLE> Running() {
        ::EnterCriticalSection(&lock_);
        Prune();
        std::vector<HANDLE> copies;
        for (HANDLE h : handles_) {
            HANDLE copy = nullptr;
            if (::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
                copies.push_back(copy);
        }
        ::LeaveCriticalSection(&lock_);
        return copies;
    }

private:
    void Prune() {
        handles_.erase(std::remove_if(handles_.begin(), handles_.end(),
                                      [](HANDLE h) {
                                          if (::WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
                                          ::CloseHandle(h);
                                          return true;
                                      }),
                       handles_.end());
    }

    CRITICAL_SECTION lock_;
    std::vector<HANDLE> handles_;
};

Threads& AllThreads() {
    static Threads threads;
    return threads;
}

DWORD WINAPI RunPiece(LPVOID parameter) {
    std::unique_ptr<Piece> piece(static_cast<Piece*>(parameter));
    try {
        piece->work();
    } catch (...) {
        // The work reports through its shared state; nothing may escape a thread.
    }
    if (piece->notify && ::IsWindow(piece->notify)) ::PostMessageA(piece->notify, piece->message, 0, 0);
    return 0;
}

}  // namespace

void StartBackgroundWork(std::function<void()> work, HWND notify, UINT message) {
    auto piece = std::make_unique<Piece>(Piece{std::move(work), notify, message});
    HANDLE thread = ::CreateThread(nullptr, 0, &RunPiece, piece.get(), 0, nullptr);
    if (!thread) {
        // No thread to be had: do the work here rather than never.
        RunPiece(piece.release());
        return;
    }
    piece.release();
    AllThreads().Add(thread);
}

bool WaitForBackgroundWork(DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const std::vector<HANDLE> running = AllThreads().Running();
        if (running.empty()) return true;
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
        const DWORD waited = ::WaitForSingleObject(running.front(), left);
        for (HANDLE h : running) ::CloseHandle(h);
        if (waited != WAIT_OBJECT_0) return false;
    }
}

int RunningBackgroundWork() {
    const std::vector<HANDLE> running = AllThreads().Running();
    for (HANDLE h : running) ::CloseHandle(h);
    return static_cast<int>(running.size());
}

void StartWindowWork(HWND window, std::function<void()> work) {
    ::SetTimer(window, kWatchdogTimer, kWatchdogMs, nullptr);
    StartBackgroundWork(std::move(work), window, kWorkDoneMessage);
}

void StopWatchdog(HWND window) {
    if (window) ::KillTimer(window, kWatchdogTimer);
}

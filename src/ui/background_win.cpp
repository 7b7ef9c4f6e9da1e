/*
 * Runs each piece of work on a thread of its own and keeps the thread handles in one process-wide
 * list so that shutdown can wait for them. StartBackgroundWork hands a heap Piece to the new
 * thread, which owns and frees it and posts the notify message when the work ends. The list drops
 * finished threads whenever one is added or the running ones are asked for, and waiting is done on
 * duplicated handles outside the lock. StartWindowWork adds the window's watchdog timer before
 * starting the work.
 */
#include "ui/background_win.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/handles_win.h"
#include "common/log.h"

namespace {

// notify may be null, in which case nothing is posted when the work ends.
struct Piece {
    std::function<void()> work;
    HWND notify;
    UINT message;
};

class Threads {
public:
    Threads() { ::InitializeCriticalSection(&lock_); }
    ~Threads() { ::DeleteCriticalSection(&lock_); }

    // Pruning before each add keeps the list to threads not yet seen to have ended, so it does not
    // grow with every request.
    void Add(unique_handle thread) {
        ::EnterCriticalSection(&lock_);
        Prune();
        handles_.push_back(std::move(thread));
        ::LeaveCriticalSection(&lock_);
    }

    // Handles of their own for the threads still running, to wait on
    // outside the lock.
    std::vector<unique_handle> Running() {
        ::EnterCriticalSection(&lock_);
        Prune();
        std::vector<unique_handle> copies;
        for (const unique_handle& h : handles_) {
            unique_handle copy;
            // Each copy carries only SYNCHRONIZE, which is all a wait needs; a thread whose handle
            // cannot be duplicated is left out of the result and so is not waited on.
            if (::DuplicateHandle(::GetCurrentProcess(), h.get(), ::GetCurrentProcess(), copy.put(), SYNCHRONIZE,
                                  FALSE, 0))
                copies.push_back(std::move(copy));
            else
                copy.release();
        }
        ::LeaveCriticalSection(&lock_);
        return copies;
    }

private:
    void Prune() {
        handles_.erase(std::remove_if(handles_.begin(), handles_.end(),
                                      [](const unique_handle& h) {
                                          // A zero timeout tests the thread without blocking; a
                                          // signalled handle means the thread has ended.
                                          return ::WaitForSingleObject(h.get(), 0) == WAIT_OBJECT_0;
                                      }),
                       handles_.end());
    }

    CRITICAL_SECTION lock_;
    std::vector<unique_handle> handles_;
};

Threads& AllThreads() {
    static Threads threads;
    return threads;
}

DWORD WINAPI RunPiece(LPVOID parameter) {
    // The thread owns the Piece from here and frees it on return, whether or not the work threw.
    std::unique_ptr<Piece> piece(static_cast<Piece*>(parameter));
    try {
        piece->work();
    } catch (const std::exception& error) {
        // The work reports through its shared state; nothing may escape a thread.
        LogLine(std::string("Error skipped in background work: ") + error.what());
    } catch (...) {
        LogLine("Error skipped in background work: unknown");
    }
    // IsWindow skips a window already destroyed; PostMessageA queues the message rather than
    // waiting for the window's thread.
    if (piece->notify && ::IsWindow(piece->notify)) ::PostMessageA(piece->notify, piece->message, 0, 0);
    return 0;
}

}  // namespace

void StartBackgroundWork(std::function<void()> work, HWND notify, UINT message) {
    auto piece = std::make_unique<Piece>(Piece{std::move(work), notify, message});
    // On success ownership of the Piece passes to the thread (released at the next step); on
    // failure the work runs here synchronously, posting its message just the same.
    unique_handle thread(::CreateThread(nullptr, 0, &RunPiece, piece.get(), 0, nullptr));
    if (!thread) {
        // No thread to be had: do the work here rather than never.
        RunPiece(piece.release());
        return;
    }
    piece.release();
    AllThreads().Add(std::move(thread));
}

bool WaitForBackgroundWork(DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const std::vector<unique_handle> running = AllThreads().Running();
        if (running.empty()) return true;
        const ULONGLONG now = ::GetTickCount64();
        // Example: timeoutMs 1000 and 1200 ms already spent give left 0, so the wait only tests
        // the first thread and returns false if it still runs.
        const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
        // Waits on the first running thread only; the loop then asks again, which also picks up
        // work started in the meantime.
        if (::WaitForSingleObject(running.front().get(), left) != WAIT_OBJECT_0) return false;
    }
}

int RunningBackgroundWork() {
    return static_cast<int>(AllThreads().Running().size());
}

// The timer is set before the work starts, so a tick can come before the done message; SetTimer
// with the same id replaces a timer already running on that window.
void StartWindowWork(HWND window, std::function<void()> work) {
    ::SetTimer(window, kWatchdogTimer, kWatchdogMs, nullptr);
    StartBackgroundWork(std::move(work), window, kWorkDoneMessage);
}

void StopWatchdog(HWND window) {
    if (window) ::KillTimer(window, kWatchdogTimer);
}

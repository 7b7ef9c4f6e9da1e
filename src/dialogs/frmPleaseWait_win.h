#pragma once
#include <windows.h>

#include <optional>

#include "ui/dialog_frame_win.h"

// The yellow ">> Please Wait <<" notice, without a title bar, centred on the
// screen, shown while a step on the user-interface thread may take more than
// about half a second.
//
// Its 3000 ms timer: a long step calls LetMessagesRun between its pieces
// (Get All between folders, the menu's refresh between tools), which runs the
// notice's own messages and nothing else, so no other window's input gets in
// half-way through the step. Each time the timer fires the notice puts itself
// back on top of the top-most band and repaints, so that a window that came
// up over it (the menu itself is top-most) does not hide it for the rest of
// the step.
class frmPleaseWait : public DialogFrame {
public:
    static constexpr UINT kTimerInterval = 3000;

    frmPleaseWait() = default;
    ~frmPleaseWait() override;

    // Creates the notice centred on the screen of owner (or the primary one),
    // shows it without taking the focus and paints it at once.
    bool Load(HWND owner);
    void Unload();

    // Runs the notice's pending messages (its timer, its painting) only.
    void LetMessagesRun();

    HWND lblText() const { return label_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<StaticColours> ColoursOf(HWND control) const override;
    void OnDpiRelayout() override { Place(); }

private:
    void Place();

    HWND label_ = nullptr;
};

// The notice for the life of the object: open it at the start of a long step.
class PleaseWait {
public:
    explicit PleaseWait(HWND owner = nullptr);
    ~PleaseWait() = default;
    PleaseWait(const PleaseWait&) = delete;
    PleaseWait& operator=(const PleaseWait&) = delete;
    void LetMessagesRun() { window_.LetMessagesRun(); }

private:
    frmPleaseWait window_;
};

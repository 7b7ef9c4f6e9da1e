#pragma once
#include <windows.h>

#include <array>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "common/handles_win.h"
#include "ui/dialog_frame_win.h"
#include "ui/dialog_parts_win.h"

// What the Global Options dialog takes from outside: the application
// object's identifier and the message boxes, so that a test can stand in.
struct GlobalOptionsEnvironment {
    std::string applicationProgId;
    MessageBoxFunction messageBox;

    static GlobalOptionsEnvironment Program();
};

// Global Options: the options shared by all of the maker's tools on this
// computer, loaded from and saved to the global settings ("Y"/"N"). OK saves;
// Cancel, Esc and the close box save nothing.
class frmGlobal : public DialogFrame {
public:
    explicit frmGlobal(GlobalOptionsEnvironment environment = GlobalOptionsEnvironment::Program());
    ~frmGlobal() override;

    // Creates the dialog, hidden, centred on owner, with the stored options.
    bool Load(HWND owner);
    void Show();  // modal until closed

    // chkBox(n) and lblLabel(n) for n = 0 (lblLabel only), 1, 2, 3, 5, 6.
    HWND chkBox(int n) const { return checks_[n]; }
    HWND lblLabel(int n) const { return labels_[n]; }
    HWND fraMain() const { return frame_; }
    HWND cmdTest() const { return test_; }
    HWND cmdOk() const { return ok_; }
    HWND cmdCancel() const { return cancel_; }
    HWND lblCid() const { return cid_; }
    // Twips the boxes and buttons moved right to fit wider texts (0 at design metrics).
    int Shift() const { return shift_; }

    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdTest_Click();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<StaticColours> ColoursOf(HWND control) const override;

private:
    void LoadOptions();
    float TextTwips(const char* text) const;

    GlobalOptionsEnvironment env_;
    int shift_ = 0;  // twips everything right of the option texts moved
    std::array<HWND, 7> checks_{};
    std::array<HWND, 7> labels_{};
    std::array<bool, 7> locked_{};  // set by policy: shown, not changed
    HWND frame_ = nullptr;
    HWND test_ = nullptr;
    HWND ok_ = nullptr;
    HWND cancel_ = nullptr;
    HWND cid_ = nullptr;
};

// Shows Global Options modally, owned by owner.
void RunGlobalOptions(HWND owner);

#pragma once
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "about/about_content.h"
#include "update/update_check_win.h"
#include "update/updater.h"
#include "common/handles_win.h"
#include "ui/dialog_frame_win.h"

class frmAbout;

// What the About dialog takes from the rest of the program: the program's
// version information and folder, and every operation whose effect reaches
// outside the dialog, so that a test can watch them.
struct AboutEnvironment {
    ProgramFacts facts;
    std::string programFolder;
    std::function<std::unique_ptr<Updater>(const std::string& programFolder)> createUpdater;
    std::function<void(std::string_view pageKey, HWND owner, std::string_view extra)> openWebPage;
    std::function<void(std::string_view address, HWND owner)> startEmail;
    MessageBoxFunction messageBox;
    std::function<void(HWND owner)> showDocumentViewer;  // frmHelp, modal
    std::function<void(HWND owner)> showGlobalOptions;   // frmGlobal, modal
    std::function<void(frmAbout& about)> runUpdateCheck;
    // Finds the installed Sage (once) and gives the SDO and region values
    // their texts before the set-up reads them; empty leaves them as they are.
    std::function<void()> detectSage;

    // The program's own: its version resource's texts, its folder, the
    // library routines, the real windows and message boxes.
    static AboutEnvironment Program();
};

// The About dialog: the program's title and version, the SDO engine, the
// region, links, the agreement button and the update button.
class frmAbout : public DialogFrame, public UpdateCheckHost {
public:
    explicit frmAbout(AboutEnvironment environment = AboutEnvironment::Program());
    ~frmAbout() override;

    // Creates the dialog, hidden, owned by owner, and runs its set-up. False
    // when the window could not be created.
    bool Load(HWND owner);
    // Shows the loaded dialog modally and returns when it has closed.
    void Show();
    // Closes (unloads) the dialog; its updater object is released.
    void Unload();

    HWND ControlHwnd(AboutControl control) const { return controls_[control]; }
    // Where every control and line is, in twips, after the set-up.
    const AboutLayout& Layout() const { return layout_; }
    int WidthExcess() const { return widthExcess_; }
    COLORREF TextColour(AboutControl control) const { return colours_[control]; }

    // The dialog's fields.
    Updater* oWod() const { return oWod_.get(); }
    const std::string& LastUpdateCheck() const { return lastUpdateCheck_; }
    const std::string& UpdateLogText() const { return updateLogText_; }

    // For the update check: replaces the text of the update line.
    void SetUpdateLine(const std::string& text);
    // Runs the update check in this dialog (after the button's guards).
    void StartUpdateCheck(UpdateCheckEnvironment environment);
    bool UpdateChecking() const { return check_ && check_->Running(); }

    // Handlers.
    void cmdOK_Click();
    void Link_Click(AboutControl label);  // lblWeb, lblHlp, lblPnote or lblEmail
    void cmdEula_Click();
    void lblUpdate_DblClick();
    void cmdWebUpdate_MouseUp(int button);  // 1 left, 2 right, 4 middle
    void cmdWebUpdate_Click();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;
    std::optional<StaticColours> ColoursOf(HWND control) const override;
    SIZE ClientSize() const override;
    void OnDpiRelayout() override;

private:
    void CreateControls();
    void LoadPicture();
    void SetUp();
    void ProbeSdoEngine();
    void SetCaption(AboutControl control, const std::string& text);
    void AutoSize(AboutControl control);
    void FitUpdateLine();
    HFONT FontOf(AboutControl control) const;
    void ApplyLayout();
    void CentreOnScreen();
    // How far the window may widen and still fit the work area, in twips.
    int MaxWidthExcess() const;
    void Paint();
    void DrawPicture(const DRAWITEMSTRUCT& item);
    int IndexOf(HWND control) const;
    HWND CheckWindow() const override { return Hwnd(); }
    void ShowUpdateStatus(const std::string& text) override { SetUpdateLine(text); }
    void UpdateCheckRunning(bool running, const std::string& log) override;
    static HBRUSH Background();  // white, or the system's window colour in high contrast
    static LRESULT CALLBACK ButtonSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR self);

    AboutEnvironment env_;
    std::array<HWND, AboutControlCount> controls_{};
    std::array<COLORREF, AboutControlCount> colours_{};
    AboutLayout layout_ = AboutDesignLayout();
    int widthExcess_ = 0;
    unique_hbitmap picture_;

    std::unique_ptr<Updater> oWod_;
    std::unique_ptr<UpdateCheck> check_;  // after oWod_: it goes first
    std::string lastUpdateCheck_;
    std::string updateLogText_;
};

// Shows the About dialog modally, owned by owner, and returns when it closes.
void RunAboutDialog(HWND owner);

// "Update Now": the About dialog, owned by owner, pressing its own "Check
// for Update" once it is up, so that its guards and progress apply.
void OpenAboutForUpdate(HWND owner, const AboutEnvironment& environment);

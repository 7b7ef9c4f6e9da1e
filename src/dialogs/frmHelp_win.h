#pragma once
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/handles_win.h"
#include "ui/dialog_frame_win.h"
#include "dialogs/help_document.h"

// Where printed pages go: the default printer, or a test's stand-in.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // The device context of the current page (valid after StartPage).
    virtual HDC Dc() = 0;
    virtual bool StartDocument(const std::string& name) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    // completed is false when the job is given up part way.
    virtual void EndDocument(bool completed) = 0;
};

// The default printer, without asking; nullptr when there is none.
std::unique_ptr<PrintTarget> OpenDefaultPrinter();

// What the document viewer takes from outside, so that a test can stand in.
struct HelpEnvironment {
    std::string programFolder;  // where Help.rtf and the agreement lie
    std::string programTitle;   // replaces "~ProgramName~" and leads the caption
    MessageBoxFunction messageBox;
    std::function<void(std::string_view pageKey, HWND owner, std::string_view extra)> openWebPage;
    std::function<std::unique_ptr<PrintTarget>()> openPrinter;

    static HelpEnvironment Program();
};

// The document viewer: the help document or the End User Licence Agreement,
// in a rich-text box that follows the window's size. While an agreement the
// user has not accepted is shown, the agreement strip asks for a tick:
// closing with it ticked records the acceptance, closing without it sets
// Shared().EndRequested so that the program ends.
class frmHelp : public DialogFrame {
public:
    enum Control { rtbHelp, lblPnote, lblAgree, chkAgree, lblTick, cmdEula, cmdPrint, cmdExit, lblDvr, ControlCount };

    explicit frmHelp(HelpEnvironment environment = HelpEnvironment::Program());
    ~frmHelp() override;

    // Creates the viewer, hidden, on the document Shared().RequestedDocument
    // asks for. False, after telling the user, when there is nothing to show.
    bool Load(HWND owner);
    void Show();  // modal until closed
    void Unload();

    HWND ControlHwnd(Control control) const { return controls_[control]; }
    HelpDocument Shown() const { return shown_; }
    bool AgreementRequired() const { return agreementRequired_; }
    bool AgreementStripVisible() const;
    // The document's text as the rich-text box holds it.
    std::string DocumentText() const;

    void cmdEula_Click();
    void cmdPrint_Click();
    void cmdExit_Click();
    // Closing as the user asks (Exit/Close, Esc, the close box): an agreement
    // left unticked is confirmed first; No brings its tick box back instead.
    void CloseRequested();
    void lblPnote_Click();
    void chkAgree_Click();

    // Prints the characters in [first, last) to target; returns the pages printed.
    int PrintRange(PrintTarget& target, long first, long last);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<StaticColours> ColoursOf(HWND control) const override;

private:
    bool ShowDocument(HelpDocument document, HWND messageOwner);
    std::string EulaPath() const;
    void CreateControls();
    void ApplyLayout();
    void UpdateStrip();
    void PaintStrip();
    int IndexOf(HWND control) const;
    HelpTextWidths TextWidths() const;
    RECT WorkArea() const;

    HelpEnvironment env_;
    std::array<HWND, ControlCount> controls_{};
    HelpDocument shown_ = HelpDocument::Help;
    bool agreementRequired_ = false;
    std::string eulaFingerprint_;
    COLORREF privacyColour_ = RGB(0, 0, 255);
    RECT stripRect_{};
    unique_hbrush stripBrush_;
};

// Shows the viewer modally, owned by owner, on Shared().RequestedDocument.
void RunDocumentViewer(HWND owner);

// True when the agreement beside the program in programFolder has not been
// accepted by this user in its current wording. Start-up shows it then.
bool EulaAcceptanceRequired(const std::string& programFolder, const std::string& eulaSuffix);

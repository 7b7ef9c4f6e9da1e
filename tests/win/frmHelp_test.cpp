/*
 * Tests the help and licence viewer frmHelp through a HelpEnvironment whose message boxes,
 * web-page opener and printer factory are swapped for recorders. The HelpTest fixture writes
 * Help.rtf and Eula*.rtf into a scratch folder and sets request flags on Shared(). It then loads a
 * fresh viewer and checks its controls, captions, tooltips and the stored EulaAccepted setting.
 * Printing goes to MetafilePrinter, which records each page as an enhanced metafile and reads the
 * drawn text back into a PrintLog, so tests can see which words reached which page. Modal tests
 * pass ModalDriver a callback, run repeatedly while Show runs, that sends keys and finally posts
 * WM_CLOSE.
 */
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_support_win.h"
#include "dialogs/frmHelp_win.h"
#include "dialogs/help_document.h"

using namespace dialog_test;

namespace {

// What a print job produced: the text drawn on each page.
struct PrintLog {
    // Set by StartDocument; the tests expect it to match the viewer's caption.
    std::string documentName;
    // One entry per EndPage, in page order, holding that page's text runs each followed by a
    // space.
    std::vector<std::string> pages;
    // Set by EndDocument, so it stays false when the viewer gives up before a job begins or
    // without ending it.
    bool ended = false;
    // The flag the viewer passed to EndDocument.
    bool completed = false;

    // Joins the pages with no separator; words still stay apart because every collected run
    // already ends with a space.
    std::string AllText() const {
        std::string all;
        for (const auto& page : pages) all += page;
        return all;
    }
};

// Pages printed into enhanced metafiles, one per page, logging the text
// drawn on each. The viewer owns it only for the length of the job.
class MetafilePrinter : public PrintTarget {
public:
    // Only a reference is kept, so the log must outlive the printer; the fixture's printed_ does.
    explicit MetafilePrinter(PrintLog& log) : log_(log) {}
    // Returns the current page's metafile DC, and null outside StartPage/EndPage, so drawing is
    // only recorded between those calls.
    HDC Dc() override { return dc_; }
    // Never fails; it only records the name.
    bool StartDocument(const std::string& name) override {
        log_.documentName = name;
        return true;
    }
    bool StartPage() override {
        // A null file name gives a metafile held in memory, and a null reference DC makes the
        // display the reference device; a failed creation makes StartPage report false.
        dc_ = ::CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        return dc_ != nullptr;
    }
    bool EndPage() override {
        // Closing ends recording and yields the handle; dc_ is cleared so Dc returns null until
        // the next page starts.
        HENHMETAFILE page = ::CloseEnhMetaFile(dc_);
        dc_ = nullptr;
        // Filled by enumerating every record of the page through CollectText, which receives this
        // string through the LPARAM; the metafile is deleted afterwards, so no handle outlives its
        // page.
        std::string text;
        ::EnumEnhMetaFile(nullptr, page, &CollectText, &text, nullptr);
        // Pushed even when empty, so a blank page still counts in pages.size().
        log_.pages.push_back(text);
        ::DeleteEnhMetaFile(page);
        return true;
    }
    // Records only that the job ended and whether the viewer called it complete; it opens and
    // frees nothing.
    void EndDocument(bool complete) override {
        log_.ended = true;
        log_.completed = complete;
    }

private:
    // Enumeration callback; returning 1 on every path keeps EnumEnhMetaFile going through all
    // records.
    static int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
        // Only wide text-out records carry readable text; any other drawing is ignored.
        if (record->iType != EMR_EXTTEXTOUTW) return 1;
        const auto* out = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // With ETO_GLYPH_INDEX the string holds glyph indices rather than characters, so it cannot
        // be turned back into text and is skipped.
        if (out->emrtext.fOptions & ETO_GLYPH_INDEX) return 1;
        const auto* chars =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + out->emrtext.offString);
        char ansi[4096] = {};
        // The length is given as nChars, so the string needs no terminator; one byte is held back
        // from the buffer. If the run does not fit, the conversion returns 0 and only the space
        // below is added.
        const int n = ::WideCharToMultiByte(CP_ACP, 0, chars, static_cast<int>(out->emrtext.nChars), ansi,
                                            sizeof(ansi) - 1, nullptr, nullptr);
        auto* text = reinterpret_cast<std::string*>(param);
        // A failed conversion returns 0, and the guard keeps a zero or negative count from
        // reaching append.
        text->append(ansi, n > 0 ? n : 0);
        // Keeps separate text-out runs apart, so searches such as "Paragraph 1 " cannot run into
        // the next word.
        text->append(" ");
        return 1;
    }
    PrintLog& log_;
    HDC dc_ = nullptr;
};

// Every test builds its viewer through Load, so the environment below must be set up before Load
// is called.
class HelpTest : public ::testing::Test {
protected:
    // Starts from the program's environment and then redirects its folder, title, message boxes,
    // web pages and printer to the test doubles.
    void SetUp() override {
        env_ = HelpEnvironment::Program();
        env_.programFolder = folder_.Path();
        // The tests expect this title wherever a document says ~ProgramName~ and at the start of
        // every caption.
        env_.programTitle = "Quorvane";
        env_.messageBox = boxes_.Function();
        // Records only the page key and its owner; the third argument is not checked by any test.
        env_.openWebPage = [this](std::string_view key, HWND owner, std::string_view) {
            pages_.push_back(std::string(key));
            pageOwner_ = owner;
        };
        // Counts every request, including ones that return no printer, so a test can show the
        // viewer asked even when none was available.
        env_.openPrinter = [this]() -> std::unique_ptr<PrintTarget> {
            ++printersOpened_;
            if (!printerAvailable_) return nullptr;
            return std::make_unique<MetafilePrinter>(printed_);
        };
    }
    // The viewer goes first, then its owner window. Pumping for 20 ms with a predicate that never
    // holds drains messages still posted to the dead windows before the next test starts.
    void TearDown() override {
        viewer_.reset();
        if (owner_) ::DestroyWindow(owner_);
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    // Writes raw RTF bytes into the scratch folder under the given name.
    void Write(const char* name, const std::string& rtf) { WriteBytes(folder_.File(name), rtf); }
    // The \par in Help.rtf shows up as "\r\n" in DocumentText, and ~ProgramName~ as the title, as
    // the first test checks.
    void WriteBoth() {
        Write("Help.rtf", "{\\rtf1\\ansi Welcome to ~ProgramName~ help.\\par Pin the menu.}");
        Write("Eula.rtf", "{\\rtf1\\ansi The licence of ~ProgramName~.}");
    }
    // Each call builds a new viewer, and the old one is destroyed when the pointer is replaced;
    // the result is Load's own success flag.
    bool Load(HWND owner = nullptr) {
        viewer_ = std::make_unique<frmHelp>(env_);
        return viewer_->Load(owner);
    }
    // The viewer as the program opens it: modal over a window of its own.
    bool LoadOwned() {
        // A small visible popup gives the modal viewer a real owner. It is kept in owner_ so
        // TearDown can destroy it and the Escape test can check it is enabled again.
        owner_ = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
        return Load(owner_);
    }
    // Looks up a child control's window by its enum value.
    HWND Control(frmHelp::Control c) const { return viewer_->ControlHwnd(c); }
    std::string Text(frmHelp::Control c) const { return WindowText(Control(c)); }
    // Reads the WS_VISIBLE style bit rather than calling IsWindowVisible, so a control's own state
    // is reported even though most tests never show the viewer.
    bool Visible(frmHelp::Control c) const { return (::GetWindowLongA(Control(c), GWL_STYLE) & WS_VISIBLE) != 0; }
    // True only for BST_CHECKED; an indeterminate state counts as unticked.
    bool Ticked() const { return ::SendMessageA(Control(frmHelp::chkAgree), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string Accepted() const { return settings_.Stored(HKEY_CURRENT_USER, "Quorvane", "EulaAccepted"); }
    // Positions are character indices and the end is exclusive, as EM_EXSETSEL takes them.
    void SelectText(long first, long last) {
        CHARRANGE range{first, last};
        ::SendMessageA(Control(frmHelp::rtbHelp), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }

    // Declared before viewer_, so it is destroyed after it; the same order keeps env_, boxes_ and
    // printed_ alive for as long as the viewer exists.
    TestSettings settings_{"QuorvaneHelpTest"};
    ScratchFolder folder_{"help"};
    HelpEnvironment env_;
    BoxRecorder boxes_;
    std::vector<std::string> pages_;
    HWND pageOwner_ = nullptr;
    bool printerAvailable_ = true;
    int printersOpened_ = 0;
    PrintLog printed_;
    // Declared after everything it uses through env_, so it is destroyed first when the fixture
    // ends.
    std::unique_ptr<frmHelp> viewer_;
    HWND owner_ = nullptr;  // with LoadOwned only
};

TEST_F(HelpTest, OpensOnTheHelpDocumentWithTheProgramsName) {
    WriteBoth();
    ASSERT_TRUE(Load());
    HWND window = viewer_->Hwnd();
    EXPECT_EQ(viewer_->Shown(), HelpDocument::Help);
    EXPECT_EQ(WindowText(window), "Quorvane - Help Document");
    // Shows both rewrites: ~ProgramName~ becomes the title and \par becomes a CR LF pair.
    EXPECT_EQ(viewer_->DocumentText(), "Welcome to Quorvane help.\r\nPin the menu.");
    EXPECT_EQ(Text(frmHelp::cmdEula), "EULA");
    EXPECT_TRUE(Visible(frmHelp::cmdEula));
    EXPECT_EQ(TooltipText(window, Control(frmHelp::cmdEula)),
              "Click this button to view the End User Licence Agreement (EULA)");
    EXPECT_EQ(Text(frmHelp::cmdPrint), "Print");
    EXPECT_EQ(TooltipText(window, Control(frmHelp::cmdPrint)),
              "Click this button to print the above document to your default printer.");
    EXPECT_EQ(Text(frmHelp::cmdExit), "Exit");
    EXPECT_EQ(Text(frmHelp::lblPnote), "Privacy Notice");
    EXPECT_EQ(TooltipText(window, Control(frmHelp::lblPnote)),
              "Click here to view our full Privacy Notice on our website.");
    EXPECT_EQ(Text(frmHelp::lblDvr), "v5");
    EXPECT_FALSE(viewer_->AgreementStripVisible());
    // Streaming the enum names the failing control in the test output.
    for (auto c : {frmHelp::lblAgree, frmHelp::chkAgree, frmHelp::lblTick}) EXPECT_FALSE(Visible(c)) << c;

    // Sizable with a maximise box and no minimise box; the rich-text control.
    const LONG style = ::GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    char className[64] = {};
    ::GetClassNameA(Control(frmHelp::rtbHelp), className, sizeof(className));
    // Compared without regard to case, so the check does not depend on how the class name is
    // capitalised.
    EXPECT_EQ(lstrcmpiA(className, "RICHEDIT50W"), 0) << className;
    EXPECT_TRUE(::GetWindowLongA(Control(frmHelp::rtbHelp), GWL_STYLE) & ES_READONLY);
}

TEST_F(HelpTest, WithoutAnAgreementTheSwitchButtonIsHidden) {
    // With no Eula.rtf there is nothing to switch to, so the EULA button is hidden.
    Write("Help.rtf", "{\\rtf1 Help}");
    ASSERT_TRUE(Load());
    EXPECT_FALSE(Visible(frmHelp::cmdEula));
}

// Each row gives the EulaSuffix, which of EulaUK.rtf and Eula.rtf exist, and the document and text
// expected once a EULA is requested.
TEST_F(HelpTest, AnEulaRequestShowsTheVariantAgreementElseThePlainOne) {
    const struct {
        const char* suffix;
        bool variant, plain;
        HelpDocument shown;
        const char* text;
    } cases[] = {
        {"UK", true, true, HelpDocument::Eula, "UK terms"},
        {"UK", false, true, HelpDocument::Eula, "Plain terms"},
        {"", true, true, HelpDocument::Eula, "Plain terms"},
        {"UK", true, false, HelpDocument::Eula, "UK terms"},
        {"UK", false, false, HelpDocument::Help, "Help text"},  // nothing to agree to: the help
    };
    Write("Help.rtf", "{\\rtf1 Help text}");
    // Both agreement files are deleted each round, so files from the previous row cannot decide
    // the next one.
    for (const auto& c : cases) {
        ::DeleteFileA(folder_.File("EulaUK.rtf").c_str());
        ::DeleteFileA(folder_.File("Eula.rtf").c_str());
        if (c.variant) Write("EulaUK.rtf", "{\\rtf1 UK terms}");
        if (c.plain) Write("Eula.rtf", "{\\rtf1 Plain terms}");
        // Shared() state survives between viewers, so both fields are set again before every Load.
        Shared().EulaSuffix = c.suffix;
        Shared().RequestedDocument = "EULA";
        ASSERT_TRUE(Load());
        EXPECT_EQ(viewer_->Shown(), c.shown) << c.suffix << c.variant << c.plain;
        EXPECT_EQ(viewer_->DocumentText(), c.text) << c.suffix << c.variant << c.plain;
        if (c.shown == HelpDocument::Eula) {
            EXPECT_EQ(WindowText(viewer_->Hwnd()), "Quorvane - End User Licence Agreement (EULA)");
            EXPECT_EQ(Text(frmHelp::cmdEula), "Help");
            EXPECT_EQ(TooltipText(viewer_->Hwnd(), Control(frmHelp::cmdEula)),
                      "Click this button to view the Help Document");
        }
        // Destroys the viewer before the next row rewrites its files.
        viewer_.reset();
    }
}

TEST_F(HelpTest, AMissingHelpFileIsReportedAndNothingOpens) {
    // An agreement alone is not enough: without Help.rtf, Load fails even though a EULA exists.
    Write("Eula.rtf", "{\\rtf1 terms}");
    EXPECT_FALSE(Load());
    EXPECT_EQ(viewer_->Hwnd(), nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Sorry - The help file " + folder_.Path() + "\\Help.rtf is missing.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Quorvane");
    // Both flags are compared as one UINT, so any extra style bit fails the test.
    EXPECT_EQ(boxes_.boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
}

TEST_F(HelpTest, TheSwitchButtonTogglesBetweenTheDocuments) {
    WriteBoth();
    // Storing the fingerprint of Eula.rtf's current bytes marks it accepted, so no tick box
    // interferes with the switching.
    MRegistry::SaveUserSetting(kEulaAcceptedSetting, EulaFingerprint(ReadBytes(folder_.File("Eula.rtf"))));
    Shared().RequestedDocument = "EULA";
    ASSERT_TRUE(Load());
    EXPECT_EQ(viewer_->DocumentText(), "The licence of Quorvane.");
    Click(Control(frmHelp::cmdEula));
    EXPECT_EQ(viewer_->Shown(), HelpDocument::Help);
    EXPECT_EQ(viewer_->DocumentText(), "Welcome to Quorvane help.\r\nPin the menu.");
    EXPECT_EQ(WindowText(viewer_->Hwnd()), "Quorvane - Help Document");
    EXPECT_EQ(Text(frmHelp::cmdEula), "EULA");
    Click(Control(frmHelp::cmdEula));
    EXPECT_EQ(viewer_->Shown(), HelpDocument::Eula);
    EXPECT_EQ(viewer_->DocumentText(), "The licence of Quorvane.");
    // Switching back and forth raises no message box.
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(HelpTest, SwitchingToAMissingHelpFileSaysSoAndKeepsTheAgreement) {
    Write("Eula.rtf", "{\\rtf1 terms}");
    Shared().RequestedDocument = "EULA";
    ASSERT_TRUE(Load());
    // Called directly rather than through a click; with Help.rtf missing the viewer stays on the
    // agreement and reports the path, owned by its own window.
    viewer_->cmdEula_Click();
    EXPECT_EQ(viewer_->Shown(), HelpDocument::Eula);
    EXPECT_EQ(viewer_->DocumentText(), "terms");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Sorry - The help file " + folder_.Path() + "\\Help.rtf is missing.");
    EXPECT_EQ(boxes_.boxes[0].owner, viewer_->Hwnd());
}

TEST_F(HelpTest, AnAgreementNotYetAcceptedMustBeTicked) {
    WriteBoth();
    const std::string current = EulaFingerprint(ReadBytes(folder_.File("Eula.rtf")));
    const struct {
        // Rows are the stored acceptance, whether the box is ticked, whether the strip should
        // show, whether closing ends the program, and the setting left afterwards.
        const char* accepted;  // nullptr: never accepted; "current": this wording
        bool tick;
        bool strip;
        bool endRequested;
        const char* savedAfter;  // "current": this wording's fingerprint
    } cases[] = {
        {nullptr, true, true, false, "current"},
        {nullptr, false, true, true, "<none>"},
        {"0123456789abcdef", true, true, false, "current"},  // an older wording
        {"0123456789abcdef", false, true, true, "0123456789abcdef"},
        {"current", false, false, false, "current"},
    };
    for (const auto& c : cases) {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, (kSettingsRoot + settings_.Company()).c_str());
        // Maps the row's marker to a value: for example "current" becomes the fingerprint of
        // Eula.rtf, while "0123456789abcdef" is stored as it stands to act as an older wording.
        const std::string accepted = !c.accepted ? "" : std::string(c.accepted) == "current" ? current : c.accepted;
        if (c.accepted) MRegistry::SaveUserSetting(kEulaAcceptedSetting, accepted);
        Shared().EndRequested = false;
        Shared().RequestedDocument = "EULA";
        ASSERT_TRUE(Load());
        // Names the row in failure messages, e.g. "none ticked".
        const std::string label = std::string(c.accepted ? c.accepted : "none") + (c.tick ? " ticked" : "");
        EXPECT_EQ(viewer_->AgreementStripVisible(), c.strip) << label;
        EXPECT_EQ(Visible(frmHelp::lblAgree), c.strip) << label;
        EXPECT_EQ(Visible(frmHelp::chkAgree), c.strip) << label;
        EXPECT_EQ(Visible(frmHelp::lblTick), c.strip) << label;
        // The exit button reads Close whenever the tick strip is shown.
        EXPECT_EQ(Text(frmHelp::cmdExit), c.strip ? "Close" : "Exit") << label;
        if (c.strip) {
            EXPECT_EQ(Text(frmHelp::lblAgree), "I have read and agree to the EULA and Privacy Notice");
            EXPECT_EQ(Text(frmHelp::lblTick), "<== Tick to Continue");
            EXPECT_EQ(TooltipText(viewer_->Hwnd(), Control(frmHelp::chkAgree)),
                      "Tick this box if you agree to the EULA and Privacy Policy. If you do not agree the program "
                      "will terminate when you click the Close button.");
        }
        if (c.tick) {
            Click(Control(frmHelp::chkAgree));
            EXPECT_TRUE(Ticked()) << label;
            EXPECT_FALSE(Visible(frmHelp::lblTick)) << label;
        }
        boxes_.boxes.clear();
        // The answer is arranged in advance; only unticked rows get a question. In the fourth row,
        // for example, the strip shows, Yes ends the program, and the older fingerprint stays
        // stored.
        boxes_.Answer(IDYES);  // closing unticked is confirmed
        Click(Control(frmHelp::cmdExit));
        EXPECT_EQ(boxes_.boxes.size(), c.endRequested ? 1u : 0u) << label;
        EXPECT_EQ(viewer_->Hwnd(), nullptr) << label;
        EXPECT_EQ(Shared().EndRequested, c.endRequested) << label;
        // A tick stores the current fingerprint on close; closing unticked leaves whatever was
        // stored before.
        EXPECT_EQ(Accepted(), std::string(c.savedAfter) == "current" ? current : c.savedAfter) << label;
        viewer_.reset();
    }
}

TEST_F(HelpTest, TheHelpDocumentAloneAsksForNoAgreement) {
    WriteBoth();
    ASSERT_TRUE(Load());
    // Opening on the help with no EULA request asks for no agreement, so closing neither ends the
    // program nor stores anything.
    EXPECT_FALSE(viewer_->AgreementRequired());
    ::SendMessageA(viewer_->Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(Shared().EndRequested);
    EXPECT_EQ(Accepted(), "<none>");
}

TEST_F(HelpTest, LeavingTheAgreementForTheHelpStillNeedsTheTick) {
    WriteBoth();
    Shared().RequestedDocument = "EULA";
    ASSERT_TRUE(Load());
    // Leaving for the help hides the strip, but the button stays Close and closing still needs
    // confirming.
    viewer_->cmdEula_Click();
    EXPECT_EQ(viewer_->Shown(), HelpDocument::Help);
    EXPECT_FALSE(viewer_->AgreementStripVisible());
    EXPECT_FALSE(Visible(frmHelp::chkAgree));
    EXPECT_EQ(Text(frmHelp::cmdExit), "Close");
    boxes_.Answer(IDYES);
    ::SendMessageA(viewer_->Hwnd(), WM_CLOSE, 0, 0);
    // Answering Yes to the confirmation ends the program even from the help.
    EXPECT_TRUE(Shared().EndRequested);
}

// Closing the agreement unticked ends the program: the user is asked first,
// and No brings the agreement back with its tick box, even from the help.
TEST_F(HelpTest, ClosingTheAgreementUntickedAsksFirstAndNoBringsTheTickBoxBack) {
    WriteBoth();
    Shared().RequestedDocument = "EULA";
    ASSERT_TRUE(Load());
    ::ShowWindow(viewer_->Hwnd(), SW_SHOW);
    viewer_->cmdEula_Click();
    ASSERT_EQ(viewer_->Shown(), HelpDocument::Help);
    boxes_.Answer(IDNO);
    // Covers the close box (WM_CLOSE) and Escape, which reaches the dialog as WM_COMMAND with
    // IDCANCEL.
    for (UINT close : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_COMMAND)}) {
        boxes_.boxes.clear();
        ::SendMessageA(viewer_->Hwnd(), close, close == WM_COMMAND ? IDCANCEL : 0, 0);  // the close box, Esc
        ASSERT_EQ(boxes_.boxes.size(), 1u) << close;
        EXPECT_EQ(boxes_.boxes[0].text,
                  "Quorvane cannot be used without accepting the End User Licence Agreement (EULA) and Privacy "
                  "Notice.\r\n\r\nClose without accepting? The program will end.");
        EXPECT_EQ(boxes_.boxes[0].caption, "Quorvane");
        // MB_DEFBUTTON2 makes No the default answer.
        EXPECT_EQ(boxes_.boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
        ASSERT_NE(viewer_->Hwnd(), nullptr);
        EXPECT_FALSE(Shared().EndRequested);
        EXPECT_EQ(viewer_->Shown(), HelpDocument::Eula);
        EXPECT_TRUE(viewer_->AgreementStripVisible());
        EXPECT_TRUE(::IsWindowVisible(Control(frmHelp::chkAgree)));
        EXPECT_EQ(::GetFocus(), Control(frmHelp::chkAgree));
    }
    // Once ticked, Close asks nothing, keeps the program running and stores an acceptance.
    Click(Control(frmHelp::chkAgree));
    boxes_.boxes.clear();
    Click(Control(frmHelp::cmdExit));
    EXPECT_TRUE(boxes_.boxes.empty()) << "ticked: nothing to ask";
    EXPECT_EQ(viewer_->Hwnd(), nullptr);
    EXPECT_FALSE(Shared().EndRequested);
    EXPECT_NE(Accepted(), "<none>");
}

TEST_F(HelpTest, EulaAcceptanceRequiredUntilThisWordingIsAccepted) {
    // Tests the check without a viewer: no agreement file at all means nothing to accept.
    EXPECT_FALSE(EulaAcceptanceRequired(folder_.Path(), ""));  // no agreement at all
    Write("Eula.rtf", "{\\rtf1 v1}");
    EXPECT_TRUE(EulaAcceptanceRequired(folder_.Path(), ""));
    // The fingerprint is taken over the file's exact bytes, so storing it for "{\rtf1 v1}"
    // satisfies the check.
    MRegistry::SaveUserSetting(kEulaAcceptedSetting, EulaFingerprint("{\\rtf1 v1}"));
    EXPECT_FALSE(EulaAcceptanceRequired(folder_.Path(), ""));
    Write("EulaIE.rtf", "{\\rtf1 Irish v1}");
    // With suffix IE the variant file is the one judged, and its fingerprint has not been stored.
    EXPECT_TRUE(EulaAcceptanceRequired(folder_.Path(), "IE"));  // the variant is the agreement
    Write("Eula.rtf", "{\\rtf1 v2}");
    // Rewriting Eula.rtf changes its fingerprint, so the earlier acceptance no longer counts.
    EXPECT_TRUE(EulaAcceptanceRequired(folder_.Path(), ""));
}

TEST_F(HelpTest, TheDocumentBoxFollowsTheWindowsSize) {
    WriteBoth();
    ASSERT_TRUE(Load());
    HWND window = viewer_->Hwnd();
    // All expected positions are converted from twips at the window's own DPI.
    const UINT dpi = WindowDpi(window);
    const struct {
        int width, height;
    } sizes[] = {{700, 400}, {560, 300}, {1000, 600}};
    for (const auto& s : sizes) {
        // Asks for the outer size that yields the wanted client area, so each size is measured on
        // the client area.
        const SIZE outer = OuterSizeForClient(window, s.width, s.height, dpi);
        ::SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        ::GetClientRect(window, &client);
        const RECT box = RectIn(Control(frmHelp::rtbHelp), window);
        const RECT exit = RectIn(Control(frmHelp::cmdExit), window);
        const RECT pnote = RectIn(Control(frmHelp::lblPnote), window);
        // One pixel of slack allows for rounding in the twips-to-pixel conversion.
        EXPECT_NEAR(box.left, Twips(120, dpi), 1) << s.width;
        EXPECT_NEAR(box.right, client.right - Twips(120, dpi), 1) << s.width;
        EXPECT_NEAR(box.bottom, client.bottom - Twips(615 + 120, dpi), 1) << s.height;
        EXPECT_NEAR(exit.right, client.right - Twips(14880 - 12480 - 1200 - 975, dpi), 1) << s.width;
        EXPECT_NEAR(exit.top, client.bottom - Twips(615 - 120, dpi), 1) << s.height;
        EXPECT_NEAR(pnote.left, Twips(120, dpi), 1) << s.width;
    }
    // At its smallest the strip's controls still do not overlap, with the
    // agreement strip and without it.
    for (bool agreement : {false, true}) {
        if (agreement) {
            Write("Eula.rtf", "{\\rtf1 new terms}");
            Shared().RequestedDocument = "EULA";
            ASSERT_TRUE(Load());
            window = viewer_->Hwnd();
            ASSERT_TRUE(viewer_->AgreementStripVisible());
        }
        ::SetWindowPos(window, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);  // limited by the minimum
        std::vector<frmHelp::Control> strip = {frmHelp::lblPnote, frmHelp::cmdEula, frmHelp::cmdPrint,
                                               frmHelp::cmdExit, frmHelp::lblDvr};
        // The tick strip adds three controls only when the agreement is shown.
        if (agreement) strip.insert(strip.end(), {frmHelp::lblAgree, frmHelp::chkAgree, frmHelp::lblTick});
        RECT client{};
        ::GetClientRect(window, &client);
        // Every control must stay inside the client area and must not overlap any later control in
        // the list, so each pair is checked once.
        for (std::size_t i = 0; i < strip.size(); ++i) {
            const RECT a = RectIn(Control(strip[i]), window);
            EXPECT_LE(a.right, client.right) << agreement << " control " << strip[i];
            EXPECT_LE(a.bottom, client.bottom) << agreement << " control " << strip[i];
            for (std::size_t j = i + 1; j < strip.size(); ++j) {
                const RECT b = RectIn(Control(strip[j]), window);
                RECT both{};
                EXPECT_FALSE(::IntersectRect(&both, &a, &b)) << agreement << ": " << strip[i] << " and " << strip[j];
            }
        }
        // Labels must show their whole text at the smallest size too.
        EXPECT_TRUE(TextFits(Control(frmHelp::lblPnote))) << agreement;
        if (agreement) {
            EXPECT_TRUE(TextFits(Control(frmHelp::lblAgree)));
            EXPECT_TRUE(TextFits(Control(frmHelp::lblTick)));
        }
    }
}

// Whether this system's rich-text control lays out pages for printing
// (Wine's answers every EM_FORMATRANGE with 0).
bool RichEditPrints(HWND richEdit) {
    // The screen DC serves as both render and target device; with wParam FALSE the range is only
    // measured and nothing is drawn.
    HDC screen = ::GetDC(nullptr);
    FORMATRANGE range{};
    range.hdc = range.hdcTarget = screen;
    // Both rectangles are in twips, as EM_FORMATRANGE takes them; rc sits 720 twips inside rcPage
    // on every side.
    range.rcPage = {0, 0, 12240, 15840};
    range.rc = {720, 720, 11520, 15120};
    // 0 to -1 covers the whole text.
    range.chrg = {0, -1};
    // The result is the index of the first character that did not fit, so a value above 0 means
    // some text was laid out.
    const LRESULT next = ::SendMessageA(richEdit, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    ::SendMessageA(richEdit, EM_FORMATRANGE, FALSE, 0);
    ::ReleaseDC(nullptr, screen);
    // The second message, with a null range, frees the layout data the control cached for the
    // first one.
    return next > 0;
}

// With nothing selected, printing asks nothing, opens the printer once and names the job after the
// caption.
TEST_F(HelpTest, PrintWithoutASelectionPrintsWithoutAsking) {
    Write("Help.rtf", "{\\rtf1\\ansi Alpha Bravo Charlie}");
    ASSERT_TRUE(Load());
    Click(Control(frmHelp::cmdPrint));
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(printersOpened_, 1);
    EXPECT_GE(printed_.pages.size(), 1u);
    EXPECT_TRUE(printed_.ended);
    EXPECT_TRUE(printed_.completed);
    EXPECT_EQ(printed_.documentName, "Quorvane - Help Document");
}

TEST_F(HelpTest, PrintWithASelectionAsksAndACancelPrintsNothing) {
    Write("Help.rtf", "{\\rtf1\\ansi Alpha Bravo Charlie}");
    const struct {
        int answer;
        bool printed;
    } cases[] = {{IDYES, true}, {IDNO, true}, {IDCANCEL, false}};
    for (const auto& c : cases) {
        // Message boxes are recorded through env_, so the recorder and its function are replaced
        // before Load builds the next viewer.
        boxes_ = BoxRecorder(c.answer);
        env_.messageBox = boxes_.Function();
        printed_ = PrintLog{};
        ASSERT_TRUE(Load());
        // In "Alpha Bravo Charlie", characters 6 to 10 spell "Bravo"; the end index 11 is
        // exclusive.
        SelectText(6, 11);  // "Bravo"
        viewer_->cmdPrint_Click();
        ASSERT_EQ(boxes_.boxes.size(), 1u) << c.answer;
        EXPECT_EQ(boxes_.boxes[0].text,
                  "A portion of the document has been selected.\r\nDo you want to restrict the print to the selected "
                  "portion only ?");
        EXPECT_EQ(boxes_.boxes[0].caption, "Partial Print");
        EXPECT_EQ(boxes_.boxes[0].flags, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(boxes_.boxes[0].owner, viewer_->Hwnd());
        EXPECT_EQ(printed_.ended, c.printed) << c.answer;
        EXPECT_EQ(!printed_.pages.empty(), c.printed) << c.answer;
        viewer_.reset();
    }
}

TEST_F(HelpTest, PrintedPagesHoldTheChosenTextPageAfterPage) {
    std::string rtf = "{\\rtf1\\ansi Alpha Bravo Charlie\\par ";
    // Three hundred paragraphs make sure the whole document needs more than one page.
    for (int i = 1; i <= 300; ++i) rtf += "Paragraph " + std::to_string(i) + " of the help.\\par ";
    rtf += "The end.}";
    Write("Help.rtf", rtf);
    ASSERT_TRUE(Load());
    // Without working EM_FORMATRANGE no page would hold text, so the test is skipped rather than
    // failed.
    if (!RichEditPrints(Control(frmHelp::rtbHelp))) GTEST_SKIP() << "this rich-text control does not print";

    viewer_->cmdPrint_Click();  // nothing selected: all of it
    ASSERT_GT(printed_.pages.size(), 1u);
    const std::string all = printed_.AllText();
    // The trailing spaces keep "Paragraph 1 " from matching "Paragraph 10" or later; the space
    // added after each run makes the match possible.
    for (const char* text : {"Alpha", "Paragraph 1 ", "Paragraph 300 ", "The end."})
        EXPECT_NE(all.find(text), std::string::npos) << text;
    // The last paragraph must not be on the first page, which proves the text moves on page after
    // page.
    EXPECT_EQ(printed_.pages.front().find("Paragraph 300 "), std::string::npos);

    boxes_ = BoxRecorder(IDYES);
    env_.messageBox = boxes_.Function();
    printed_ = PrintLog{};
    ASSERT_TRUE(Load());
    SelectText(6, 11);
    viewer_->cmdPrint_Click();
    // The selection fits on one page, and the words on either side of it are absent.
    ASSERT_EQ(printed_.pages.size(), 1u);
    EXPECT_NE(printed_.pages[0].find("Bravo"), std::string::npos);
    EXPECT_EQ(printed_.pages[0].find("Alpha"), std::string::npos);
    EXPECT_EQ(printed_.pages[0].find("Charlie"), std::string::npos);
}

TEST_F(HelpTest, PrintWithoutAPrinterSaysSo) {
    Write("Help.rtf", "{\\rtf1 Help}");
    // openPrinter now returns null, though it still counts the request.
    printerAvailable_ = false;
    ASSERT_TRUE(Load());
    viewer_->cmdPrint_Click();
    EXPECT_EQ(printersOpened_, 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "There is no default printer to print to.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Quorvane");
}

TEST_F(HelpTest, ThePrivacyLinkOpensThePrivacyNotice) {
    Write("Help.rtf", "{\\rtf1 Help}");
    ASSERT_TRUE(Load());
    Click(Control(frmHelp::lblPnote));
    // The privacy link asks for the "privacy" page, owned by the viewer's window.
    EXPECT_EQ(pages_, std::vector<std::string>{"privacy"});
    EXPECT_EQ(pageOwner_, viewer_->Hwnd());
}

// Tabbing through the window must not select the whole document: Print
// would then ask about a selection the reader never made.
TEST_F(HelpTest, TabbingIntoTheDocumentSelectsNothing) {
    WriteBoth();
    ASSERT_TRUE(LoadOwned());
    HWND document = Control(frmHelp::rtbHelp);
    // TRUE asks for the previous tab stop, so one Tab from it should land on the document.
    HWND before = ::GetNextDlgTabItem(viewer_->Hwnd(), document, TRUE);
    ASSERT_NE(before, document);
    CHARRANGE selection{-1, -1};
    HWND reached = nullptr;
    int ticks = 0;
    // First tick: focus the earlier control and post a Tab. Ticks 2 to 4 let the key be handled;
    // on the fifth, focus and selection are read and the viewer is closed.
    ModalDriver driver([&] {
        ++ticks;
        if (ticks == 1) {
            ::SetFocus(before);
            ::PostMessageA(before, WM_KEYDOWN, VK_TAB, 0);
            return false;
        }
        if (ticks < 5) return false;
        reached = ::GetFocus();
        ::SendMessageA(document, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        ::PostMessageA(viewer_->Hwnd(), WM_CLOSE, 0, 0);
        return true;
    });
    viewer_->Show();
    EXPECT_EQ(reached, document);
    // Equal ends mean the selection is only a caret, i.e. nothing is selected.
    EXPECT_EQ(selection.cpMin, selection.cpMax) << "selected " << selection.cpMin << " to " << selection.cpMax;
}

TEST_F(HelpTest, EscapeClosesTheModalViewerFromTheDocument) {
    WriteBoth();
    ASSERT_TRUE(LoadOwned());
    HWND document = Control(frmHelp::rtbHelp);
    HWND focus = nullptr;
    int ticks = 0;
    bool forced = false;
    ModalDriver driver([&] {
        // Ticks before the viewer is visible are not counted, so the key is sent only once it can
        // take focus.
        if (!::IsWindowVisible(viewer_->Hwnd())) return false;
        if (ticks++ == 0) {
            focus = ::GetFocus();
            ::PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
            return false;
        }
        if (ticks < 30) return false;
        forced = true;  // the key did nothing: close it so that the test ends
        ::PostMessageA(viewer_->Hwnd(), WM_CLOSE, 0, 0);
        return true;
    });
    viewer_->Show();
    // forced is set only if Escape left the viewer open for 30 ticks.
    EXPECT_FALSE(forced);
    EXPECT_EQ(focus, document);
    EXPECT_EQ(viewer_->Hwnd(), nullptr);
    // After the modal viewer closes, its owner must be usable again.
    EXPECT_TRUE(::IsWindowEnabled(owner_));
}

}  // namespace

namespace {

TEST_F(HelpTest, TheTickBoxIsNamedByTheStripAndThePrivacyLinkOpensFromTheKeyboard) {
    WriteBoth();
    Shared().RequestedDocument = "EULA";
    ASSERT_TRUE(Load());
    // The tick box takes its accessible name from the strip's label.
    EXPECT_EQ(AccessibleNameOf(Control(frmHelp::chkAgree)), "I have read and agree to the EULA and Privacy Notice");
    HWND link = Control(frmHelp::lblPnote);
    EXPECT_TRUE(::GetWindowLongA(link, GWL_STYLE) & WS_TABSTOP);
    ::SetFocus(link);
    // Both Enter and Space must open the page, so two entries are expected and the viewer stays
    // open.
    for (WPARAM key : {static_cast<WPARAM>(VK_RETURN), static_cast<WPARAM>(VK_SPACE)}) {
        ::SendMessageA(link, WM_KEYDOWN, key, 0);
        ::SendMessageA(link, WM_KEYUP, key, 0xC0000000);
    }
    EXPECT_EQ(pages_, (std::vector<std::string>{"privacy", "privacy"}));
    EXPECT_NE(viewer_->Hwnd(), nullptr);
}

}  // namespace

namespace {

TEST_F(HelpTest, HighContrastTakesTheStripsCyanAndRedAway) {
    Write("Help.rtf", "{\\rtf1\\ansi Help}");
    // The colour table gives the licence text a dark colour of its own, which high contrast has to
    // override.
    Write("Eula.rtf", "{\\rtf1\\ansi{\\colortbl;\\red0\\green64\\blue80;}\\cf1 Dark words of the licence.}");
    Shared().RequestedDocument = "EULA";
    ASSERT_TRUE(Load());
    HWND window = viewer_->Hwnd();
    ::ShowWindow(window, SW_SHOWNA);
    RECT client{};
    ::GetClientRect(window, &client);
    // Two pixels above the bottom edge lies strip background not covered by any control.
    const int x = client.right / 2, y = client.bottom - 2;  // the strip, under its controls
    EXPECT_EQ(PixelOf(window, x, y), RGB(192, 255, 255));
    // The document's own dark colour gives way to the theme's text colour.
    const auto autoColour = [this] {
        CHARFORMAT2A format{};
        format.cbSize = sizeof(format);
        ::SendMessageA(Control(frmHelp::rtbHelp), EM_SETSEL, 0, -1);
        ::SendMessageA(Control(frmHelp::rtbHelp), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return (format.dwEffects & CFE_AUTOCOLOR) != 0;
    };
    // Before high contrast, the text keeps the document's own colour rather than the automatic
    // one.
    EXPECT_FALSE(autoColour());
    HighContrastScope contrast;
    // Gives the viewer 100 ms to handle the change in system colours.
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(PixelOf(window, x, y), HighContrastScope::kBackground);
    EXPECT_TRUE(autoColour());
    EXPECT_TRUE(viewer_->AgreementStripVisible());
    // A memory DC takes the colours the window sets for the tick label, so its text colour can be
    // read back.
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(Control(frmHelp::lblTick)));
    EXPECT_EQ(::GetTextColor(dc), HighContrastScope::kText);
    ::DeleteDC(dc);
}

}  // namespace

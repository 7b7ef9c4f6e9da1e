#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_support_win.h"
#include "about/frmAbout_win.h"
#include "dialogs/frmGetRss_win.h"
#include "dialogs/frmGlobal_win.h"
#include "dialogs/frmHelp_win.h"
#include "dialogs/frmPath_win.h"
#include "dialogs/frmPleaseWait_win.h"
#include "test_support_win.h"
#include "ui/colours_win.h"
#include "ui/dialog_frame_win.h"

using namespace dialog_test;

namespace {

// Every window built on the dialog frame, loaded as the program loads it.
struct FramedDialog {
    const char* title;
    std::function<std::unique_ptr<DialogFrame>()> load;
    int systemBackground;  // what its background becomes in high contrast
};

const FramedDialog kDialogs[] = {
    {"please wait",
     [] {
         auto notice = std::make_unique<frmPleaseWait>();
         return notice->Load(nullptr) ? std::unique_ptr<DialogFrame>(std::move(notice)) : nullptr;
     },
     COLOR_WINDOW},
    {"Global Options",
     [] {
         GlobalOptionsEnvironment env = GlobalOptionsEnvironment::Program();
         env.messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
         auto options = std::make_unique<frmGlobal>(env);
         return options->Load(nullptr) ? std::unique_ptr<DialogFrame>(std::move(options)) : nullptr;
     },
     COLOR_BTNFACE},
    {"RSS version check",
     [] {
         // A server nobody answers on: the window shows its error and waits.
         RssWindowEnvironment env = RssWindowEnvironment::Program();
         env.settings = [] {
             NetworkSettings settings;
             settings.rssHost = "127.0.0.1:9";
             settings.timeoutSeconds = 1;
             return settings;
         };
         auto rss = std::make_unique<frmGetRss>(env);
         return rss->Load(nullptr, true) ? std::unique_ptr<DialogFrame>(std::move(rss)) : nullptr;
     },
     COLOR_WINDOW},
    {"Sage Data Path",
     [] {
         // A PC without Sage: Practice and Demo are disabled, with their tips.
         PathDialogEnvironment env;
         env.findAllCompanies = [](const StillWorking&) { return std::vector<QuickAccessEntry>{}; };
         env.lastCompany = [] { return std::string(); };
         env.browse = [](HWND, const std::string&) { return std::string(); };
         env.messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
         auto path = std::make_unique<frmPath>(env);
         return path->Load(nullptr) ? std::unique_ptr<DialogFrame>(std::move(path)) : nullptr;
     },
     COLOR_BTNFACE},
    {"About",
     [] {
         // Nothing reaches outside: no updater, no Sage, no pages.
         AboutEnvironment env = AboutEnvironment::Program();
         env.createUpdater = [](const std::string&) { return std::unique_ptr<Updater>(); };
         env.detectSage = [] {};
         env.messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
         auto about = std::make_unique<frmAbout>(env);
         return about->Load(nullptr) ? std::unique_ptr<DialogFrame>(std::move(about)) : nullptr;
     },
     COLOR_WINDOW},
    {"document viewer",
     [] {
         // The help document beside the tests.
         HelpEnvironment env = HelpEnvironment::Program();
         env.programFolder = TestBinFolder();
         env.messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
         env.openWebPage = [](std::string_view, HWND, std::string_view) {};
         auto viewer = std::make_unique<frmHelp>(env);
         return viewer->Load(nullptr) ? std::unique_ptr<DialogFrame>(std::move(viewer)) : nullptr;
     },
     COLOR_WINDOW},
};

class DialogFrameWalk : public ::testing::TestWithParam<FramedDialog> {
protected:
    void TearDown() override {
        dialog_.reset();
        PretendHighContrast(-1);
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    std::unique_ptr<DialogFrame> dialog_;
};

// At 144 dpi and in high contrast, as a user with a large screen and poor
// sight meets it: every control shown has a name a screen reader can say and
// lies inside its window, and the window's background is the system's.
TEST_P(DialogFrameWalk, AtHighDpiInHighContrastEveryControlHasANameAndStaysInside) {
    PretendHighContrast(1);
    dialog_ = GetParam().load();
    ASSERT_TRUE(dialog_) << GetParam().title;
    HWND window = dialog_->Hwnd();
    RECT suggested{30, 40, 600, 500};
    ::SendMessageA(window, kDpiChangedMessage, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(dialog_->Dpi(), 144u);
    ::ShowWindow(window, SW_SHOWNA);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    const auto controls = dialog_->NamedControls();
    ASSERT_FALSE(controls.empty());
    for (const auto& [control, name] : controls) {
        SCOPED_TRACE(std::string(GetParam().title) + ": " + name + " (control " +
                     std::to_string(::GetDlgCtrlID(control)) + ")");
        ASSERT_TRUE(::IsWindow(control));
        // A hidden control is neither seen nor read (the About box's e-mail
        // line, kept empty and hidden while there is no address to show).
        if (!::IsWindowVisible(control)) continue;
        EXPECT_FALSE(name.empty());
        // What a reader hears is the row's name, or its caption as it is
        // now; the viewer's document goes by the document it shows, as the
        // title bar does.
        char className[64] = {};
        ::GetClassNameA(control, className, sizeof(className));
        const bool document = std::string(className).rfind("RICHEDIT", 0) == 0 ||
                              std::string(className).rfind("RichEdit", 0) == 0;
        EXPECT_EQ(AccessibleNameOf(control), document ? WindowText(window) : name);
        HWND parent = ::GetParent(control);
        RECT area{};
        ::GetClientRect(parent, &area);
        const RECT place = RectIn(control, parent);
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, area.right + 1);
        EXPECT_LE(place.bottom, area.bottom + 1);
    }

    // A point of the window's own background, where no control lies.
    RECT client{};
    ::GetClientRect(window, &client);
    POINT bare{-1, -1};
    for (int y = 1; y < client.bottom && bare.x < 0; y += 3)
        for (int x = 1; x < client.right && bare.x < 0; x += 3)
            if (::ChildWindowFromPointEx(window, {x, y}, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT) == window)
                bare = {x, y};
    if (bare.x >= 0) {
        HDC dc = ::GetDC(window);
        EXPECT_EQ(::GetPixel(dc, bare.x, bare.y), ::GetSysColor(GetParam().systemBackground))
            << GetParam().title << " at " << bare.x << "," << bare.y;
        ::ReleaseDC(window, dc);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFramedDialog, DialogFrameWalk, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<FramedDialog>& dialog) {
                             std::string name;
                             for (const char c : std::string(dialog.param.title))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace

/*
 * Checks that DetectSage finds engine classes registered by the test fixture, and that the About
 * dialog's version and region labels report what it found. Each test registers one or more engine
 * identifiers with FixtureRegistration and sets, through an environment variable, the version the
 * fixture answers. It may call DetectSage directly to check the result, then loads frmAbout, whose
 * detectSage hook reruns detection and copies the result into the shared about values before the
 * labels are read. Resetting about_ destroys the dialog, after which the fixture's live object
 * count must be zero.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "about/about_values.h"
#include "about/frmAbout_win.h"
#include "dialog_support_win.h"
#include "resources/version.h"
#include "sage/sage_detect_win.h"

using namespace dialog_test;

namespace {

// The About dialog over a fake Sage: the tests' automation server registered
// under the class of Sage 50cloud Accounts v27, answering DLLVersion.
class FakeSageAboutTest : public ::testing::Test {
protected:
    // Shared about values are reinitialised first, so labels never show a detection left over from
    // an earlier test; createUpdater is cleared so the dialog is given no updater factory.
    void SetUp() override {
        InitAboutValues(Shared());
        env_ = AboutEnvironment::Program();
        env_.programFolder = folder_.Path();
        env_.createUpdater = nullptr;
        // Detected afresh for each test: the program's own detection runs once.
        env_.detectSage = [] { ApplySageToAboutValues(DetectSage(), Shared()); };
    }
    void TearDown() override { about_.reset(); }

    // Call only after every FixtureRegistration the test wants seen, since detection happens as
    // the dialog is built and loaded; an ASSERT here ends only this helper, so the test carries on
    // after a failed Load.
    void Load() {
        about_ = std::make_unique<frmAbout>(env_);
        ASSERT_TRUE(about_->Load(nullptr));
    }
    // Valid only while about_ holds a loaded dialog.
    std::string Text(AboutControl c) const { return WindowText(about_->ControlHwnd(c)); }

    // Members are destroyed in reverse order, so about_ goes before env_, the scratch folder and
    // the settings it may use.
    TestSettings settings_{"QvFakeSage"};
    ScratchFolder folder_{"FakeSageAbout"};
    AboutEnvironment env_;
    std::unique_ptr<frmAbout> about_;
};

TEST_F(FakeSageAboutTest, ShowsTheDetectedEngineAndItsVersion) {
    // The registration and the environment variable are scoped objects that last to the end of the
    // test, past Load and the reset of about_.
    FixtureRegistration engine("SDOEngine.27", QV_SDO_ENGINE_27_CLSID_TEXT);
    ScopedEnvironment version("QV_FIXTURE_DLLVERSION", "27.0.10.1");
    const SageOnThisPc sage = DetectSage();
    ASSERT_FALSE(sage.engines.empty());
    EXPECT_EQ(sage.version, "27");
    EXPECT_EQ(sage.engines[0].progId, "SDOEngine.27");
    EXPECT_FALSE(sage.engines[0].fileMissing);

    Load();
    EXPECT_EQ(Text(lblVersion), "Version: " QV_VERSION_TEXT "   SDOEngine: 27.0.10.1");
    EXPECT_EQ(Text(lblRegion),
              "SDO: v27 QvAutomationFixture.dll   Region: United Kingdom Sage 50cloud Accounts");
    // The dialog must be destroyed first, or its engine object would still count in
    // FixtureLiveObjects.
    about_.reset();
    EXPECT_EQ(FixtureLiveObjects(), 0) << "the probe's engine object is released";
}

// Releases 28 to 32 are what bookkeepers run today; the class table ends at 27.
TEST_F(FakeSageAboutTest, LaterReleasesAreFoundByTheirIdentifierAndTheNewestIsInUse) {
    FixtureRegistration engine27("SDOEngine.27", QV_SDO_ENGINE_27_CLSID_TEXT);
    FixtureRegistration engine28("SDOEngine.28", QV_SDO_ENGINE_28_CLSID_TEXT);
    FixtureRegistration engine32("SDOEngine.32", QV_SDO_ENGINE_32_CLSID_TEXT);
    ScopedEnvironment version("QV_FIXTURE_DLLVERSION", "32.0.214.0");
    const SageOnThisPc sage = DetectSage();
    // Engines come back newest first (32, 28, 27); sage.version and the product name follow the
    // first entry.
    ASSERT_EQ(sage.engines.size(), 3u);
    EXPECT_EQ(sage.engines[0].release.version, "32");
    EXPECT_EQ(sage.engines[1].release.version, "28");
    EXPECT_EQ(sage.engines[2].release.version, "27");
    EXPECT_EQ(sage.version, "32");
    EXPECT_EQ(sage.productName, "Sage 50 Accounts");
    EXPECT_EQ(sage.engines[0].progId, "SDOEngine.32");
    EXPECT_FALSE(sage.engines[0].fileMissing);

    Load();
    // The version line comes from the v32 engine itself, created by its identifier.
    EXPECT_EQ(Text(lblVersion), "Version: " QV_VERSION_TEXT "   SDOEngine: 32.0.214.0");
    // Only the newest engine is shown with its file; the older releases are listed by version
    // after "also".
    EXPECT_EQ(Text(lblRegion),
              "SDO: v32 QvAutomationFixture.dll, also v28, v27   Region: United Kingdom Sage 50 Accounts");
    about_.reset();
    EXPECT_EQ(FixtureLiveObjects(), 0) << "the probe's engine object is released";
}

TEST_F(FakeSageAboutTest, WithoutAnEngineTheLinesSayNotDetected) {
    // With no FixtureRegistration in this test, an empty result is the precondition for the Not
    // Detected text.
    ASSERT_TRUE(DetectSage().engines.empty()) << "the test prefix has no Sage of its own";
    Load();
    EXPECT_EQ(Text(lblVersion), "Version: " QV_VERSION_TEXT "   SDO: Not Detected");
    EXPECT_EQ(Text(lblRegion), "Region: United Kingdom Sage 50 Accounts");
}

TEST_F(FakeSageAboutTest, AClassWhoseFileIsMissingLeavesTheVersionLineEndingInAColon) {
    // The third argument points the class at a path under the scratch folder that is never
    // created, so the label reports the file as missing and the version line has nothing after its
    // colon.
    FixtureRegistration engine("SDOEngine.27", QV_SDO_ENGINE_27_CLSID_TEXT,
                               folder_.Path() + "\\Gone\\sg50SdoEngine270.dll");
    Load();
    EXPECT_EQ(Text(lblVersion), "Version: " QV_VERSION_TEXT "   SDOEngine: ");
    EXPECT_EQ(Text(lblRegion),
              "SDO: v27 sg50SdoEngine270.dll (file missing)   Region: United Kingdom Sage 50cloud Accounts");
}

}  // namespace

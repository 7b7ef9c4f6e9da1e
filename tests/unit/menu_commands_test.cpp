/*
 * Tests the context menu's model: ContextMenuItems builds the item list from a MenuCommandState,
 * and MenuCommandAllowed answers whether a command may run in that state. For each command the
 * item's enabled flag must agree with the guard, so the menu and the keyboard path cannot drift
 * apart. The last test reads the shipped RTF help and requires every item name and shortcut key to
 * appear there in the help's own formatting.
 */
#include "menu/menu_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Returns the first item with the given command. When none matches, it records a non-fatal failure
// and returns a default item from static storage, so callers can still read its fields and the
// test goes on.
const MenuCommandItem& Find(const std::vector<MenuCommandItem>& items, MenuCommand command) {
    for (const MenuCommandItem& item : items)
        if (item.command == command) return item;
    static const MenuCommandItem missing;
    ADD_FAILURE() << "command missing from the context menu";
    return missing;
}

TEST(MenuCommands, ListsEveryCommandInOrderWithStartAsTheDefault) {
    // The four state values are, as the guard case names below show: a row is present, pinned,
    // busy, refreshing.
    const auto items = ContextMenuItems(MenuCommandState{true, false, false, false});
    const MenuCommand order[] = {MenuCommand::Start, MenuCommand::Pin,           MenuCommand::Refresh,
                                 MenuCommand::Help,  MenuCommand::About,         MenuCommand::GlobalOptions,
                                 MenuCommand::CompanyDataPath, MenuCommand::Close};
    ASSERT_EQ(items.size(), std::size(order));
    int defaults = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].command, order[i]) << i;
        EXPECT_TRUE(items[i].enabled) << i;
        defaults += items[i].isDefault ? 1 : 0;
    }
    // Exactly one item is the default, and it must be the first, Start.
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(items[0].isDefault);
    // The keys are named beside their commands.
    EXPECT_NE(Find(items, MenuCommand::Refresh).text.find("\tF5"), std::string::npos);
    EXPECT_NE(Find(items, MenuCommand::Help).text.find("\tF1"), std::string::npos);
    EXPECT_NE(Find(items, MenuCommand::Close).text.find("\tEsc"), std::string::npos);
}

TEST(MenuCommands, CheckForUpdateIsOfferedOnlyWhileAnUpdateIsKnown) {
    MenuCommandState state{true, false, false, false};
    for (const MenuCommandItem& item : ContextMenuItems(state))
        EXPECT_NE(item.command, MenuCommand::CheckForUpdate);
    EXPECT_FALSE(MenuCommandAllowed(MenuCommand::CheckForUpdate, state));
    state.updateKnown = true;
    const auto items = ContextMenuItems(state);
    ASSERT_EQ(items.size(), 9u);
    // The update item is inserted right after Pin, so everything after it shifts down one place
    // and the count becomes nine.
    EXPECT_EQ(items[2].command, MenuCommand::CheckForUpdate);  // after Pin
    EXPECT_TRUE(items[2].enabled);
    state.busy = true;
    EXPECT_FALSE(MenuCommandAllowed(MenuCommand::CheckForUpdate, state));
}

TEST(MenuCommands, PinIsCheckedOnlyWhilePinned) {
    EXPECT_FALSE(Find(ContextMenuItems({true, false, false, false}), MenuCommand::Pin).checked);
    EXPECT_TRUE(Find(ContextMenuItems({true, true, false, false}), MenuCommand::Pin).checked);
}

struct GuardCase {
    const char* name;
    MenuCommandState state;
    MenuCommand command;
    bool allowed;
};

// A value-parameterised suite, so each guard case runs and reports as its own named test.
class MenuCommandGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(MenuCommandGuards, FollowTheMouseForms) {
    const GuardCase& c = GetParam();
    EXPECT_EQ(MenuCommandAllowed(c.command, c.state), c.allowed);
    // None has no menu item, so only the guard is checked for it; every other case also checks the
    // matching item's enabled flag.
    if (c.command != MenuCommand::None) EXPECT_EQ(Find(ContextMenuItems(c.state), c.command).enabled, c.allowed);
}

// Busy blocks every command except Pin and Close. Refreshing blocks Refresh but not About. Refresh
// needs no rows, while Start needs one.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuCommandGuards,
    ::testing::Values(GuardCase{"StartNeedsARow", {false, false, false, false}, MenuCommand::Start, false},
                      GuardCase{"StartWithARow", {true, false, false, false}, MenuCommand::Start, true},
                      GuardCase{"StartWhileBusy", {true, false, true, false}, MenuCommand::Start, false},
                      GuardCase{"RefreshWhileRefreshing", {true, false, false, true}, MenuCommand::Refresh, false},
                      GuardCase{"RefreshWhileBusy", {true, false, true, false}, MenuCommand::Refresh, false},
                      GuardCase{"RefreshWithoutRows", {false, false, false, false}, MenuCommand::Refresh, true},
                      GuardCase{"HelpWhileBusy", {true, false, true, false}, MenuCommand::Help, false},
                      GuardCase{"AboutWhileBusy", {true, false, true, false}, MenuCommand::About, false},
                      GuardCase{"AboutWhileRefreshing", {true, false, false, true}, MenuCommand::About, true},
                      GuardCase{"OptionsWhileBusy", {true, false, true, false}, MenuCommand::GlobalOptions, false},
                      GuardCase{"DataPathWhileBusy", {true, false, true, false}, MenuCommand::CompanyDataPath, false},
                      GuardCase{"PinWhileBusy", {true, false, true, false}, MenuCommand::Pin, true},
                      GuardCase{"CloseWhileBusy", {false, false, true, true}, MenuCommand::Close, true},
                      GuardCase{"UnknownCommand", {true, false, false, false}, MenuCommand::None, false}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// QV_DOCS_FOLDER comes from the build. A missing file yields an empty string, which the assertion
// in the test reports instead of crashing.
std::string ShippedHelp() {
    std::ifstream file(std::string(QV_DOCS_FOLDER) + "/Help.rtf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The help the menu ships must describe the commands and keys the menu has,
// not those of an older one: each context-menu command by its name and each
// key it names in bold, as the help's key list writes them.
TEST(MenuCommands, TheShippedHelpDescribesEveryCommandAndKey) {
    const std::string help = ShippedHelp();
    ASSERT_FALSE(help.empty()) << "Help.rtf not found";
    // The fifth value is set, so the list is the widest one and the help must cover every item it
    // can hold.
    const auto items = ContextMenuItems(MenuCommandState{true, false, false, false, true});
    for (const MenuCommandItem& item : items) {
        // For an item text of the form "&Refresh\tF5", the name becomes "Refresh": the text before
        // the tab with "&" markers and any trailing "..." removed. It must appear in RTF italics
        // as "\i Refresh\i0", and the key must appear in bold as "\b F5\b0".
        std::string name = item.text.substr(0, item.text.find('\t'));
        std::erase(name, '&');
        if (name.ends_with("...")) name.resize(name.size() - 3);
        EXPECT_NE(help.find("\\i " + name + "\\i0"), std::string::npos) << "command " << name;
        const std::size_t tab = item.text.find('\t');
        if (tab != std::string::npos)
            EXPECT_NE(help.find("\\b " + item.text.substr(tab + 1) + "\\b0"), std::string::npos)
                << "key " << item.text.substr(tab + 1);
    }
    // These keys open or move the menu without being on any item, so they are checked directly.
    for (const char* key : {"Shift+F10", "Menu", "Page Up", "Page Down"})
        EXPECT_NE(help.find(std::string("\\b ") + key + "\\b0"), std::string::npos) << "key " << key;
    // The heading must be bold and end its paragraph, which distinguishes a section from a passing
    // mention.
    EXPECT_NE(help.find("Company Data Path\\b0\\par"), std::string::npos) << "a section on Company Data Path";
}

}  // namespace

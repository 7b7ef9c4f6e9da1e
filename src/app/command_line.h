#pragma once
#include <string>
#include <string_view>

// What the command line asks for. Sage starts the program with "-M"; a user
// double-clicking it passes nothing and gets the menu as well.
struct CommandLine {
    enum class Action { ShowMenu, ChooseDataPath, ShowUsage, Register, Unregister, Unknown };
    Action action = Action::ShowMenu;
    std::string unknownArgument;  // the first argument not understood
};

// Arguments are separated by blanks; "-M" and "/M" in either case show the
// menu, "--data-path" (any case) the company data path dialog, "-?", "/?",
// "-h" and "/h" the usage; "--register" and "--unregister" (or with "/", any
// case) add or remove the program's entry in SAGE.INI without a window.
CommandLine ParseCommandLine(std::string_view arguments);

// Exit codes of "--data-path": the path was chosen and stored, or not.
inline constexpr int kDataPathChosen = 0;
inline constexpr int kDataPathCancelled = 1;

// The text of the usage message box.
std::string UsageText();

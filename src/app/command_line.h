#pragma once
#include <string>
#include <string_view>

// What the command line asks for. Sage starts the program with "-M"; a user
// double-clicking it passes nothing and gets the menu as well.
struct CommandLine {
    enum class Action { ShowMenu, ShowUsage, Register, Unregister, Unknown };
    Action action = Action::ShowMenu;
    std::string unknownArgument;  // the first argument not understood
};

// Arguments are separated by blanks; "-M" and "/M" in either case show the
// menu, "-?", "/?", "-h" and "/h" the usage; "--register" and "--unregister"
// (or with "/", any case) add or remove the program's entry in SAGE.INI
// without a window.
CommandLine ParseCommandLine(std::string_view arguments);

// The text of the usage message box.
std::string UsageText();

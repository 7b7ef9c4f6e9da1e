/*
 * Turns the program's argument string into one CommandLine action by reading blank-separated
 * tokens left to right. "-M" and empty tokens are passed over, "--data-path" is noted while
 * reading goes on, and the first usage, register or unknown token ends the reading at once.
 */
#include "app/command_line.h"

#include "common/library.h"

namespace {

// Only two-character tokens match, and the letter is given in upper case, so "-m" matches 'M'
// through the upper-cased second character.
bool IsSwitch(const std::string& argument, char letter) {
    return argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
           (argument[1] == letter || UpperAscii(std::string(1, argument[1]))[0] == letter);
}

bool IsWord(const std::string& argument, std::string_view word) {
    // Two dashes or one slash must lead the word; "-register" with one dash gets prefix 0 and so
    // never matches.
    const std::size_t prefix = argument.rfind("--", 0) == 0 ? 2 : argument.rfind('/', 0) == 0 ? 1 : 0;
    return prefix != 0 && LowerAscii(std::string_view(argument).substr(prefix)) == word;
}

}  // namespace

CommandLine ParseCommandLine(std::string_view arguments) {
    CommandLine result;
    std::size_t position = 0;
    while (position < arguments.size()) {
        const std::size_t start = arguments.find_first_not_of(" \t", position);
        if (start == std::string_view::npos) break;
        std::size_t end = arguments.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = arguments.size();
        std::string argument(arguments.substr(start, end - start));
        // Quotes are stripped only when they wrap a whole blank-free token, so "\"-M\"" is read as
        // "-M".
        if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
            argument = argument.substr(1, argument.size() - 2);
        position = end;
        if (argument.empty() || IsSwitch(argument, 'M')) continue;
        // This one matches only with two dashes, and a later token still overrides it, so
        // "--data-path -?" shows the usage.
        if (LowerAscii(argument) == "--data-path") {
            result.action = CommandLine::Action::ChooseDataPath;
            continue;
        }
        if (IsSwitch(argument, '?') || IsSwitch(argument, 'H')) {
            result.action = CommandLine::Action::ShowUsage;
            return result;
        }
        if (IsWord(argument, "register") || IsWord(argument, "unregister")) {
            result.action = IsWord(argument, "register") ? CommandLine::Action::Register : CommandLine::Action::Unregister;
            return result;
        }
        // Any other token, such as "-x", ends the reading as Unknown and is kept for the message.
        result.action = CommandLine::Action::Unknown;
        result.unknownArgument = argument;
        return result;
    }
    return result;
}

std::string UsageText() {
    // A message box has no tab stops to align on and wraps long lines where
    // it likes: each switch has a line of its own, its meaning the next one.
    return "Quorvane - the Pelto Tools Menu for Sage 50 Accounts\r\n\r\n"
           "Usage: Quorvane.exe [switch]\r\n\r\n"
           "-M\r\n      Show the tools menu (the default).\r\n"
           "--data-path\r\n      Choose the Sage company data path for the Pelto tools.\r\n"
           "--register\r\n      Add the menu to Sage's add-ins.\r\n"
           "--unregister\r\n      Remove the menu from Sage's add-ins.\r\n"
           "-?\r\n      Show this message.";
}

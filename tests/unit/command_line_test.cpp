/*
 * Checks that ParseCommandLine turns one raw argument string into a single action, naming the word
 * it rejects, and that UsageText puts every switch on its own line. The table shows the accepted
 * forms: any case, a dash or slash prefix, optional quotes, repeated -M, and a help, register or
 * data-path switch that wins over -M.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

TEST(ParseCommandLine, DecidesWhatToShow) {
    using A = CommandLine::Action;
    // Each row holds the raw text, the action expected and the word expected in unknownArgument,
    // which is empty when nothing is rejected.
    const struct {
        const char* arguments;
        A action;
        const char* unknown;
    } cases[] = {
        {"", A::ShowMenu, ""},
        {"   ", A::ShowMenu, ""},
        {"-M", A::ShowMenu, ""},
        {"-m", A::ShowMenu, ""},
        {"/M", A::ShowMenu, ""},
        {" \"-M\" ", A::ShowMenu, ""},
        {"-M -M", A::ShowMenu, ""},
        {"-?", A::ShowUsage, ""},
        {"/h", A::ShowUsage, ""},
        {"-M /?", A::ShowUsage, ""},
        {"--register", A::Register, ""},
        {"/REGISTER", A::Register, ""},
        {"-M --Unregister", A::Unregister, ""},
        {"--unregister -M", A::Unregister, ""},
        {"-register", A::Unknown, "-register"},
        {"register", A::Unknown, "register"},
        {"--registered", A::Unknown, "--registered"},
        {"-X", A::Unknown, "-X"},
        {"-M extra", A::Unknown, "extra"},
        {"-Menu", A::Unknown, "-Menu"},
        {"M", A::Unknown, "M"},
        {"--data-path", A::ChooseDataPath, ""},
        {"--Data-Path", A::ChooseDataPath, ""},
        {"-M --data-path", A::ChooseDataPath, ""},
        {"--data-path extra", A::Unknown, "extra"},
        {"-data-path", A::Unknown, "-data-path"},
        {"--data-path=C:\\x", A::Unknown, "--data-path=C:\\x"},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = ParseCommandLine(c.arguments);
        // The arguments are printed in quotes so that a failing blank or whitespace-only row can
        // still be told apart in the output.
        EXPECT_EQ(parsed.action, c.action) << '"' << c.arguments << '"';
        EXPECT_EQ(parsed.unknownArgument, c.unknown) << '"' << c.arguments << '"';
    }
}

}  // namespace

// The usage box: every switch on a line of its own, so that no box width
// breaks one, and nothing aligned with tabs a message box does not have.
TEST(UsageText, GivesEverySwitchALineOfItsOwn) {
    const std::string text = UsageText();
    EXPECT_EQ(text.find('\t'), std::string::npos);
    // Searching for CRLF, the option and CRLF requires a line break both before and after each
    // switch, so a switch that shares its line with other text fails the test.
    for (const char* option : {"-M", "--data-path", "--register", "--unregister", "-?"})
        EXPECT_NE(text.find(std::string("\r\n") + option + "\r\n"), std::string::npos) << option;
}

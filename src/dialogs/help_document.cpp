/*
 * Turns the document viewer's choices into plain values: which document a request names, which
 * file holds it, the captions and messages, the RTF text with the program's name written in, the
 * fingerprint that decides whether the agreement must be accepted again, the range a print covers,
 * and where each strip control goes. No function here opens a window or a file; callers pass in
 * what they found or measured, such as whether the EULA variant exists and the strip labels'
 * widths in twips. The layout functions share the private width helpers, so ComputeHelpLayout's
 * one-row test and OneRowHelpClientWidth always agree.
 */
#include "dialogs/help_document.h"

#include <algorithm>
#include <cstdint>

HelpDocument RequestedHelpDocument(std::string_view requestedDocument) {
    // The comparison is exact and case-sensitive: "eula" or "EULA " gives the help document.
    return requestedDocument == "EULA" ? HelpDocument::Eula : HelpDocument::Help;
}

std::string HelpFilePath(const std::string& folder) { return folder + "\\Help.rtf"; }

std::string EulaFilePath(const std::string& folder, const std::string& eulaSuffix, bool variantExists) {
    // With folder "C:\P" and suffix "2", an existing variant gives "C:\P\Eula2.rtf", else
    // "C:\P\Eula.rtf".
    return variantExists ? folder + "\\Eula" + eulaSuffix + ".rtf" : folder + "\\Eula.rtf";
}

std::string LeaveUnacceptedQuestion(std::string_view programTitle) {
    return std::string(programTitle) +
           " cannot be used without accepting the End User Licence Agreement (EULA) and Privacy Notice.\r\n\r\n"
           "Close without accepting? The program will end.";
}

std::string MissingHelpMessage(const std::string& folder) {
    return "Sorry - The help file " + folder + "\\Help.rtf is missing.";
}

std::string DocumentCaption(std::string_view programTitle, HelpDocument document) {
    return std::string(programTitle) +
           (document == HelpDocument::Eula ? " - End User Licence Agreement (EULA)" : " - Help Document");
}

const char* SwitchButtonCaption(HelpDocument shown) { return shown == HelpDocument::Eula ? "Help" : "EULA"; }

const char* SwitchButtonTooltip(HelpDocument shown) {
    return shown == HelpDocument::Eula ? "Click this button to view the Help Document"
                                       : "Click this button to view the End User Licence Agreement (EULA)";
}

namespace {

// Control bytes below 0x20 are hex-escaped as well as bytes from 0x80, so a tab or line break in
// the name becomes \'09 or \'0a rather than raw text; "{" becomes \{ and byte 0xE9 becomes \'e9.
std::string RtfText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c >= 0x80 || c < 0x20) {
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::string ReplaceProgramName(std::string_view rtf, std::string_view programName) {
    static constexpr std::string_view kToken = "~ProgramName~";
    const std::string name = RtfText(programName);
    std::string out;
    out.reserve(rtf.size());
    std::size_t start = 0;
    // The search runs over the input only and resumes after each token, so a name that itself
    // contains "~ProgramName~" is never replaced again; text without a token comes back unchanged.
    for (std::size_t found; (found = rtf.find(kToken, start)) != std::string_view::npos; start = found + kToken.size()) {
        out.append(rtf.substr(start, found - start));
        out += name;
    }
    out.append(rtf.substr(start));
    return out;
}

std::string EulaFingerprint(std::string_view eulaBytes) {
    // FNV-1a, 64 bits: stable across builds and machines, and enough to tell
    // one text of the agreement from the next.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char ch : eulaBytes) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Sixteen hex digits, most significant first: each step writes the low four bits at position i
    // and shifts them away.
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kHex[hash & 0x0F];
    return text;
}

bool AgreementRequired(const std::string& fingerprint, const std::string& acceptedFingerprint) {
    // An empty fingerprint never asks for acceptance; any other value differing from the stored
    // one does, including when nothing was stored yet.
    return !fingerprint.empty() && fingerprint != acceptedFingerprint;
}

// A caret with no selection (equal ends) or a reversed range does not ask.
bool SelectionAsksAboutPartialPrint(long selectionFirst, long selectionLast) { return selectionLast > selectionFirst; }

std::optional<CharacterRange> PrintedRange(long selectionFirst, long selectionLast, long textLength,
                                           PartialPrintAnswer answer) {
    if (answer == PartialPrintAnswer::Cancel) return std::nullopt;
    // Yes without a real selection, No and NotAsked all fall through to the whole text, 0 to
    // textLength.
    if (answer == PartialPrintAnswer::Yes && SelectionAsksAboutPartialPrint(selectionFirst, selectionLast))
        return CharacterRange{selectionFirst, selectionLast};
    return CharacterRange{0, textLength};
}

namespace {
constexpr float kStripHeight = 615;
constexpr float kMargin = 120;
constexpr float kGap = 300;       // between the left and the right group of the strip
constexpr float kExtraRow = 360;  // the agreement's own row when the strip is stacked
// Distances of the right-hand group from the right edge, from the design.
constexpr float kEulaFromRight = kHelpDesignWidth - 11280;
constexpr float kButtonsFromRight = kHelpDesignWidth - 12480;

// The agreement's three controls from left, on the row whose top is rowTop.
void PlaceAgreement(HelpLayout& l, float left, float rowTop, const HelpTextWidths& texts) {
    // Each control starts where the previous one ends plus its gap, so a wider measured label
    // pushes the box and the tick label right; picAgree spans from left to the tick label's end.
    l.lblAgree = {left, rowTop + 30, std::max(4680.0f, texts.agree), 195};
    l.chkAgree = {l.lblAgree.left + l.lblAgree.width + 120, rowTop + 30, 255, 195};
    l.lblTick = {l.chkAgree.left + l.chkAgree.width + 105, rowTop, std::max(2100.0f, texts.tick), 240};
    l.picAgree = {left, rowTop, l.lblTick.left + l.lblTick.width - left, 240};
}

// At design widths 120 + 1530 = 1650, so AgreementLeft stays at 3720.
float PrivacyEnd(const HelpTextWidths& texts) { return 120 + std::max(1530.0f, texts.privacy); }

// The agreement keeps its design place unless the link grew into it.
float AgreementLeft(const HelpTextWidths& texts) { return std::max(3720.0f, PrivacyEnd(texts) + kGap); }

float AgreementWidth(const HelpTextWidths& texts) {
    return std::max(4680.0f, texts.agree) + 120 + 255 + 105 + std::max(2100.0f, texts.tick);
}

// At design widths the agreement is 4680 + 120 + 255 + 105 + 2100 = 7260 wide, giving 3720 + 7260
// + 300 + 3600 = 14880, exactly the design width.
float OneRowWidth(const HelpTextWidths& texts) {
    return AgreementLeft(texts) + AgreementWidth(texts) + kGap + kEulaFromRight;
}
}  // namespace

HelpLayout ComputeHelpLayout(float clientWidth, float clientHeight, const HelpTextWidths& texts,
                             bool agreementShown) {
    HelpLayout l;
    // Too narrow for the agreement beside the link and the buttons: it takes
    // a row of its own above them.
    l.stacked = agreementShown && clientWidth < OneRowWidth(texts);
    // A stacked strip is 615 + 360 = 975 twips high; the link and buttons keep their design
    // offsets within the lower 615.
    const float stripHeight = kStripHeight + (l.stacked ? kExtraRow : 0);
    const float stripTop = clientHeight - stripHeight;
    const float rowTop = stripTop + (l.stacked ? kExtraRow : 0);  // the row of the link and the buttons
    l.picButtons = {0, stripTop, clientWidth, stripHeight};
    // Clamped at zero so a window smaller than the strip never yields a negative document size.
    l.rtbHelp = {kMargin, kMargin, std::max(0.0f, clientWidth - 2 * kMargin),
                 std::max(0.0f, stripTop - 2 * kMargin)};
    l.lblPnote = {120, rowTop + 187, std::max(1530.0f, texts.privacy), 240};
    if (l.stacked) PlaceAgreement(l, 120, stripTop + 120, texts);
    else PlaceAgreement(l, AgreementLeft(texts), rowTop + 187, texts);
    l.cmdEula = {clientWidth - kEulaFromRight, rowTop + 120, 975, 375};
    const float buttonsLeft = clientWidth - kButtonsFromRight;
    l.cmdPrint = {buttonsLeft, rowTop + 120, 975, 375};
    l.cmdExit = {buttonsLeft + 1200, rowTop + 120, 975, 375};
    // Sized to its measured text and set flush against the right edge.
    l.lblDvr = {clientWidth - texts.corner, rowTop + 390, texts.corner, 210};
    return l;
}

float MinimumHelpClientWidth(bool agreementShown, const HelpTextWidths& texts) {
    // At design widths the buttons' row needs 1650 + 300 + 3600 = 5550 and the stacked agreement
    // 120 + 7260 + 120 = 7500, so 7500 is returned with the agreement shown.
    const float buttonsRow = PrivacyEnd(texts) + kGap + kEulaFromRight;
    if (!agreementShown) return buttonsRow;
    // Stacked, the agreement's row needs its margins and the buttons' row its own.
    return std::max(buttonsRow, 120 + AgreementWidth(texts) + 120);
}

float OneRowHelpClientWidth(const HelpTextWidths& texts) { return OneRowWidth(texts); }

// 615 + 360 + 240 + 1440 = 2655 twips: a stacked strip, both document margins and 1440 twips left
// for the document itself.
float MinimumHelpClientHeight() { return kStripHeight + kExtraRow + 2 * kMargin + 1440; }

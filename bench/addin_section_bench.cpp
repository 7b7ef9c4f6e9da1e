/*
 * Times, with Google Benchmark, three things: rewriting the add-in section of an INI text,
 * building the tool list from such a text, and searching a version block. Each benchmark builds
 * its input once, outside the timed loop. Inside the loop it only calls the function being
 * measured, and it passes the result through DoNotOptimize so that the call is kept. The rewrite
 * and search benchmarks report bytes processed as iterations times input size, so throughput can
 * be compared across input sizes.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "sage/addin_section.h"
#include "menu/tool_list.h"
#include "menu/version_block.h"

namespace {

// The folder handed to every rewrite and tool-list build. None of the generated lines below names
// this exact folder.
constexpr const char* kFolder = "C:\\Program Files\\Pelto\\Tools Menu";

// A SAGE.INI whose add-in section holds about sectionBytes of lines: the
// maker's tools among other add-ins, with a section before and after it.
std::string SageIni(std::size_t sectionBytes) {
    std::string text = "[Install]\r\nProgram=C:\\Program Files (x86)\\Sage\\Accounts\r\n\r\n[SFWADDINS]\r\n";
    // The byte count before the add-in lines, so that the loop measures only the lines it adds.
    const std::size_t start = text.size();
    // The loop stops after the first line that reaches sectionBytes, so the section overshoots by
    // less than one line. A sectionBytes of 0 adds no line at all.
    for (std::size_t i = 0; text.size() - start < sectionBytes; ++i) {
        const std::string n = std::to_string(i);
        // Every third line (i = 0, 3, 6, ...) has six fields and ends in /s; the other two have
        // seven fields, one of them empty, and end in a second bitmap.
        text += i % 3 == 0 ? "Addin" + n + "=Acme Labels " + n + ",C:\\Acme,acme.bmp,Labels" + n + ".exe,/s,CAT\r\n"
                           : "Addin" + n + "=Stock Importer " + n + ",C:\\Program Files\\Pelto\\Stock,si.bmp,Stock" + n +
                                 ".exe,,VAT,a16.bmp\r\n";
    }
    // Another section follows the add-ins, so the add-in section ends at a header rather than at
    // the end of the text.
    return text + "[Reports]\r\nLayout=Wide\r\n";
}

void BM_RewriteAddinSection(benchmark::State& state) {
    // Built once for each argument, outside the timed loop.
    const std::string text = SageIni(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RewriteAddinSection(text, kFolder));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
// Section sizes of 1 KiB, 100 KiB and 10 MiB (1024, 102400 and 10485760 bytes).
BENCHMARK(BM_RewriteAddinSection)->Arg(1 << 10)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// As many lines as a 16-bit counter holds.
void BM_Rewrite32767Lines(benchmark::State& state) {
    std::string text = "[SFWADDINS]\r\n";
    // i runs from 1 to 32766, so with the header the text has 32767 lines.
    for (int i = 1; i < 32767; ++i)
        text += "Addin" + std::to_string(i) + "=Tool " + std::to_string(i) + ",C:\\T,t.bmp,T.exe,,VAT,a16.bmp\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(RewriteAddinSection(text, kFolder));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Rewrite32767Lines)->Unit(benchmark::kMillisecond);

class CachedSource : public DescriptionSource {
public:
    // Returns a non-empty description for every key, while ProgramComments returns empty text.
    std::string CachedDescription(const std::string& key) override { return "Description of " + key; }
    // Stores nothing, so every iteration sees the same answers.
    void StoreDescription(const std::string&, const std::string&) override {}
    std::string ProgramComments(const std::string&) override { return {}; }
};

// A start with 128 of the maker's tools, every description cached.
void BM_BuildToolList128Cached(benchmark::State& state) {
    std::string text = "[SFWADDINS]\r\n";
    for (int i = 1; i <= 128; ++i)
        text += "Addin" + std::to_string(i) + "=Tool " + std::to_string(i) + ",C:\\T,t.bmp,T" + std::to_string(i) +
                ".exe,,VAT,a16.bmp\r\n";
    CachedSource source;
    ToolListInput input;
    // The state and the bytes together describe an INI file that has already been read.
    input.state = SageIniState::Read;
    input.fileBytes = text;
    input.programFolder = kFolder;
    for (auto _ : state) benchmark::DoNotOptimize(BuildToolListData(input, source));
}
BENCHMARK(BM_BuildToolList128Cached)->Unit(benchmark::kMicrosecond);

// A version block of typical size with the comments near its end.
void BM_SearchVersionBlock(benchmark::State& state) {
    // 700 UTF-16 units of one repeated unit, which is neither zero nor part of the planted key.
    std::u16string units(700, u'\x1111');
    const std::u16string comments = u"Comments";
    // Puts the key at unit 600, near the end of the block.
    units.replace(600, comments.size(), comments);
    // Ends the key at unit 608 (600 + 8); unit 620 ends the text that follows it.
    units[600 + comments.size()] = u'\0';
    units[620] = u'\0';
    std::string block;
    // Writes each unit as a little-endian byte pair, low byte first, so 700 units make 1400 bytes.
    for (const char16_t unit : units) block += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    for (auto _ : state) benchmark::DoNotOptimize(SearchVersionBlock(block));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_SearchVersionBlock);

}  // namespace

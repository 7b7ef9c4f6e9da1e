// Searches arbitrary bytes as a version block. AddressSanitizer catches any
// read outside the block; the checks catch entries that lose their key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/library.h"
#include "menu/version_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    const VersionEntries16 found = SearchVersionBlock(block);

    VersionEntries entries;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string key = GetField(kVersionKeyList, static_cast<int>(i) + 1, ";");
        const std::u16string& entry = found[i];
        if (entry.size() < key.size() || entry.compare(0, key.size(), std::u16string(key.begin(), key.end())) != 0)
            std::abort();
        if (entry.size() > key.size() && entry.compare(key.size(), 2, u": ") != 0) std::abort();
        // A value never holds a NUL and is never longer than the block.
        if (entry.find(u'\0') != std::u16string::npos || entry.size() > key.size() + 2 + size / 2) std::abort();
        for (const char16_t unit : entry) entries[i] += static_cast<char>(unit);
    }
    CommentsFromVersionData(entries);
    return 0;
}

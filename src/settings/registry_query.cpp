#include "settings/registry_query.h"

#include <algorithm>
#include <vector>

namespace MRegistry {

std::string RegSzText(const unsigned char* data, std::size_t size) {
    if (size != 0 && data[size - 1] == 0) --size;
    return std::string(reinterpret_cast<const char*>(data), size);
}

StringValue QueryStringValue(IRegistry& registry, RegHandle key, const std::string& valueName) {
    StringValue value;
    std::uint32_t size = 0;
    if (registry.QueryValue(key, valueName, &value.type, nullptr, &size) != ErrorSuccess) return value;
    if (value.type != RegSz) {
        value.status = StringValue::Status::NotString;
        return value;
    }
    value.status = StringValue::Status::Ok;
    if (size == 0) return value;

    std::vector<unsigned char> buffer(size, 0);
    std::uint32_t returned = size;
    if (registry.QueryValue(key, valueName, nullptr, buffer.data(), &returned) != ErrorSuccess) {
        value.status = StringValue::Status::Failed;
        return value;
    }
    // The size the second query reports is the one that counts: the first
    // may be larger (the ANSI form can answer with the size of the wide text).
    value.text = RegSzText(buffer.data(), std::min<std::size_t>(returned, buffer.size()));
    return value;
}

}  // namespace MRegistry

#pragma once
#include <cstdint>
#include <string>

#include "settings/registry_api.h"

namespace MRegistry {

// Reading a REG_SZ value the way both the settings stores and the SDO engine
// lookup do it: ask for the type and size first, then read into a zero-filled
// buffer of that size.
struct StringValue {
    enum class Status {
        Ok,         // text holds the value (empty for a value of size 0)
        Unreadable, // the first query failed, e.g. the value does not exist
        NotString,  // the value's type is not REG_SZ; type says which it is
        Failed,     // the second query failed (the value changed in between, say)
    };
    Status status = Status::Unreadable;
    std::uint32_t type = 0;
    std::string text;
};

StringValue QueryStringValue(IRegistry& registry, RegHandle key, const std::string& valueName);

// The text of size bytes of REG_SZ data. The final byte is dropped only when
// it is the terminating zero: a value that another program stored without
// one keeps its last character.
std::string RegSzText(const unsigned char* data, std::size_t size);

}  // namespace MRegistry

#pragma once
#include <optional>
#include <string>

// The application object of the Sage running in this session, which the maker's
// tools ask which company is open and who is logged in. Sage 50 v29 and later
// no longer register it.
inline constexpr const char* kSageApplicationProgId = "Sage50Accounts.Application";
inline constexpr const char* kSageDataPathProperty = "DataPath";
inline constexpr const char* kSageUserNameProperty = "UserName";

// What the object answered; a property it would not give is empty (not "").
struct ApplicationObjectAnswer {
    std::optional<std::string> dataPath;
    std::optional<std::string> userName;
};

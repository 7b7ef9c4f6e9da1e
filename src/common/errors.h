#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

// The one error type raised to callers: a number on the program's base,
// the source (the program's name) and a description a person can read.
class QvError : public std::runtime_error {
public:
    static constexpr std::int32_t Base = static_cast<std::int32_t>(0x80040000u);

    QvError(std::int32_t number, std::string source, std::string description)
        : std::runtime_error(description), number_(number), source_(std::move(source)),
          description_(std::move(description)) {}

    std::int32_t Number() const noexcept { return number_; }
    const std::string& Source() const noexcept { return source_; }
    const std::string& Description() const noexcept { return description_; }

private:
    std::int32_t number_;
    std::string source_;
    std::string description_;
};

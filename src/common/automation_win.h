#pragma once
#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>

// An automation (IDispatch) object of another component, created from its
// programmatic identifier and read by property name. The object is released
// when this goes away. Texts are in the system's ANSI code page.
class AutomationObject {
public:
    enum class Source {
        NewObject,  // CoCreateInstance, in-process or local server
        Running     // only the running instance registered by its class: nothing is started
    };

    // An empty object when the identifier is unknown or creation fails.
    static AutomationObject Create(const std::string& progId, Source source = Source::NewObject);

    AutomationObject() = default;
    AutomationObject(AutomationObject&& other) noexcept;
    AutomationObject& operator=(AutomationObject&& other) noexcept;
    AutomationObject(const AutomationObject&) = delete;
    AutomationObject& operator=(const AutomationObject&) = delete;
    ~AutomationObject();

    explicit operator bool() const noexcept { return dispatch_ != nullptr; }

    // The property's value converted to text, or nothing when the object has
    // no such property, the read fails or the value has no text form.
    std::optional<std::string> GetText(const std::string& property) const;

    void Release() noexcept;

private:
    IDispatch* dispatch_ = nullptr;
    bool uninitialize_ = false;  // this object initialised COM on the thread and must undo it
};

// UTF-16 <-> the system's ANSI code page, for the "W"-only COM calls.
std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const wchar_t* text, int length);

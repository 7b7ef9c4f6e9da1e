/*
 * Bridges the program's ANSI strings to COM automation. Create turns a programmatic identifier
 * into a class and either attaches to a running instance or creates a new one while the server's
 * folder is on the DLL search. GetText reads one property by name through IDispatch. Each
 * AutomationObject owns one IDispatch reference and, when its own CoInitializeEx succeeded, one
 * COM initialisation. Release undoes both, and moves hand both over, so each is undone once.
 */
#include "common/automation_win.h"

#include <oleauto.h>

#include <algorithm>
#include <utility>

#include "common/late_load_win.h"

std::wstring WideFromAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    // A failed size query gives 0 units, so the result is an empty string rather than a negative
    // length.
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), units);
    return wide;
}

std::string AnsiFromWide(const wchar_t* text, int length) {
    if (!text || length <= 0) return {};
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) ::WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

namespace {

// The folder of the class's in-process server file, empty when it has none
// or the registration names no full path.
std::string InprocServerFolder(const CLSID& clsid) {
    wchar_t* id = nullptr;
    if (FAILED(::StringFromCLSID(clsid, &id)) || !id) return {};
    // The key is the CLSID's braced text under HKEY_CLASSES_ROOT, CLSID\{...}\InprocServer32,
    // whose default value names the server file.
    const std::string key = "CLSID\\" + AnsiFromWide(id, static_cast<int>(::lstrlenW(id))) + "\\InprocServer32";
    ::CoTaskMemFree(id);
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof(path) - 1;
    if (::RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, path,
                       &size) != ERROR_SUCCESS)
        return {};
    std::string file(path);
    // Quotes are dropped. Then only a drive path (second character ':') or a UNC path (leading \\)
    // that contains a backslash is accepted, so "C:\X\s.dll" gives C:\X.
    file.erase(std::remove(file.begin(), file.end(), '"'), file.end());
    const auto slash = file.find_last_of('\\');
    if (slash == std::string::npos || file.size() < 3 || (file[1] != ':' && file.rfind("\\\\", 0) != 0)) return {};
    return file.substr(0, slash);
}

}  // namespace

AutomationObject AutomationObject::Create(const std::string& progId, Source source) {
    AutomationObject object;
    if (progId.empty()) return object;
    // The program's thread has COM already; a caller on a thread without it
    // still gets an answer, and the thread is left as it was found.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // SUCCEEDED also covers S_FALSE, a thread already initialised, and that case too needs its
    // matching CoUninitialize.
    object.uninitialize_ = SUCCEEDED(init);

    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(WideFromAnsi(progId).c_str(), &clsid))) return object;
    if (source == Source::Running) {
        IUnknown* running = nullptr;
        if (SUCCEEDED(::GetActiveObject(clsid, nullptr, &running)) && running) {
            // If QueryInterface fails, dispatch_ stays null and the returned object tests false.
            running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object.dispatch_));
            running->Release();
        }
        return object;
    }
    IDispatch* dispatch = nullptr;
    // The folder stays on the DLL search only until Create returns, which covers the server's own
    // dependencies while CoCreateInstance loads it.
    const ScopedDllDirectory serverFolder(InprocServerFolder(clsid));
    if (SUCCEEDED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&dispatch))))
        object.dispatch_ = dispatch;
    return object;
}

AutomationObject::AutomationObject(AutomationObject&& other) noexcept
    : dispatch_(std::exchange(other.dispatch_, nullptr)), uninitialize_(std::exchange(other.uninitialize_, false)) {}

AutomationObject& AutomationObject::operator=(AutomationObject&& other) noexcept {
    if (this != &other) {
        Release();
        dispatch_ = std::exchange(other.dispatch_, nullptr);
        uninitialize_ = std::exchange(other.uninitialize_, false);
    }
    return *this;
}

AutomationObject::~AutomationObject() { Release(); }

void AutomationObject::Release() noexcept {
    // Each member is cleared as it is undone, so a second Release, or the destructor after one,
    // does nothing.
    if (dispatch_) std::exchange(dispatch_, nullptr)->Release();
    if (std::exchange(uninitialize_, false)) ::CoUninitialize();
}

std::optional<std::string> AutomationObject::GetText(const std::string& property) const {
    if (!dispatch_) return std::nullopt;
    std::wstring name = WideFromAnsi(property);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return std::nullopt;

    DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
    VARIANT result;
    ::VariantInit(&result);
    if (FAILED(dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &noArguments, &result,
                                 nullptr, nullptr)))
        return std::nullopt;
    std::optional<std::string> text;
    // The value is converted in place to a BSTR, so a number such as 42 is read as "42". Only a
    // value that converts gives text.
    if (SUCCEEDED(::VariantChangeType(&result, &result, 0, VT_BSTR)) && V_VT(&result) == VT_BSTR)
        text = AnsiFromWide(V_BSTR(&result), static_cast<int>(::SysStringLen(V_BSTR(&result))));
    ::VariantClear(&result);
    return text;
}

#include "common/automation_win.h"

#include <oleauto.h>

#include <utility>

std::wstring WideFromAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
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

AutomationObject AutomationObject::Create(const std::string& progId, Source source) {
    AutomationObject object;
    if (progId.empty()) return object;
    // The program's thread has COM already; a caller on a thread without it
    // still gets an answer, and the thread is left as it was found.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    object.uninitialize_ = SUCCEEDED(init);

    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(WideFromAnsi(progId).c_str(), &clsid))) return object;
    if (source == Source::Running) {
        IUnknown* running = nullptr;
        if (SUCCEEDED(::GetActiveObject(clsid, nullptr, &running)) && running) {
            running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object.dispatch_));
            running->Release();
        }
        return object;
    }
    IDispatch* dispatch = nullptr;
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
    if (SUCCEEDED(::VariantChangeType(&result, &result, 0, VT_BSTR)) && V_VT(&result) == VT_BSTR)
        text = AnsiFromWide(V_BSTR(&result), static_cast<int>(::SysStringLen(V_BSTR(&result))));
    ::VariantClear(&result);
    return text;
}

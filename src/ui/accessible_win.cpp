/*
 * Gives a window's client accessibility object a name and role chosen by the caller, by
 * subclassing the window. On WM_GETOBJECT for OBJID_CLIENT the subclass builds the system's
 * standard object through oleacc, wraps it in NamedAccessible and hands that to the reader with
 * LresultFromObject. The name and role live in one NameSource held by shared_ptr: the subclass
 * data is a heap-allocated shared_ptr and each wrapper holds its own copy, so the source lives as
 * long as any reader keeps an object. A second SetAccessibleName on the same window changes that
 * shared source in place, and WM_NCDESTROY removes the subclass, clears the name function and
 * frees the subclass's share.
 */
#include "ui/accessible_win.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <new>

#include "common/late_load_win.h"

namespace {

// GetWindowSubclass and RemoveWindowSubclass find this subclass by the pair of procedure and id,
// so the id keeps it apart from other subclasses on the same control.
constexpr UINT_PTR kSubclassId = 0x4143;  // 'AC'

// oleacc is loaded when a screen reader first asks, not at every start.
struct Oleacc {
    // Both stay null when oleacc.dll or either export cannot be found; the subclass then leaves
    // WM_GETOBJECT to the default handling and the control keeps its standard name.
    decltype(&::CreateStdAccessibleObject) createStd = nullptr;
    decltype(&::LresultFromObject) lresultFromObject = nullptr;
};

const Oleacc& OleaccFunctions() {
    // A function-local static, so the library is looked for once, on the first WM_GETOBJECT, and
    // C++ runs the initialisation only once even if two threads arrive together. Nothing here
    // frees the module, so the pointers stay usable for the process.
    static const Oleacc functions = [] {
        Oleacc f;
        if (HMODULE module = LoadSystemLibrary("oleacc.dll")) {
            f.createStd = reinterpret_cast<decltype(f.createStd)>(
                reinterpret_cast<void*>(::GetProcAddress(module, "CreateStdAccessibleObject")));
            f.lresultFromObject = reinterpret_cast<decltype(f.lresultFromObject)>(
                reinterpret_cast<void*>(::GetProcAddress(module, "LresultFromObject")));
        }
        return f;
    }();
    return functions;
}

// name is called at every get_accName for the object itself; an empty function means the standard
// object's name is used. role 0 means the standard object's role is kept.
struct NameSource {
    std::function<std::string()> name;
    long role;
};

// Only the object itself (VT_I4 holding CHILDID_SELF) gets the given name and role; a request
// about a child goes to the standard object.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Converts through the ANSI code page in two passes: the first call only measures, the second
// fills the string. For "Save" wide is 4 and the BSTR holds 4 characters; for empty text wide is 0
// and SysAllocStringLen still returns an empty string, so only a failed allocation gives null.
BSTR ToBstr(const std::string& text) {
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(wide));
    if (result && wide > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result, wide);
    return result;
}

// The standard object with the control's own name and role.
class NamedAccessible final : public IAccessible {
public:
    // Takes over the one reference that CreateStdAccessibleObject gave and releases it in the
    // destructor. refs_ starts at 1 for the creator, who releases it after handing the object on.
    NamedAccessible(IAccessible* inner, std::shared_ptr<NameSource> source) : inner_(inner), source_(std::move(source)) {}

    // IUnknown: the interfaces a reader asks for besides these (the
    // enumerator, IOleWindow) come from the standard object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // IUnknown, IDispatch and IAccessible all answer with the wrapper, so a reader that asks
        // again still gets the given name; any other interface is answered by the standard object
        // and refers to it.
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return inner_->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    // Interlocked because a reader may release from another thread; the object deletes itself when
    // the count reaches 0.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return inner_->GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argError) override {
        return inner_->Invoke(id, iid, lcid, flags, params, result, exception, argError);
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // A cleared name function (window destroyed) falls back to the standard object's name. An
        // exception from the name function or from the conversion leaves *name null, which is
        // reported as E_OUTOFMEMORY.
        if (!IsSelf(child)) return inner_->get_accName(child, name);
        if (!name) return E_POINTER;
        try {
            // A reader may keep the object after the control is gone.
            if (!source_->name) return inner_->get_accName(child, name);
            *name = ToBstr(source_->name());
        } catch (...) {
            *name = nullptr;
        }
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        // A role of 0 and any request about a child go to the standard object unchanged.
        if (!IsSelf(child) || source_->role == 0) return inner_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = source_->role;
        return S_OK;
    }
    // From here on every member forwards unchanged to the standard object.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return inner_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return inner_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return inner_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return inner_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return inner_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return inner_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return inner_->get_accHelp(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return inner_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return inner_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return inner_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return inner_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return inner_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return inner_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return inner_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return inner_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return inner_->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return inner_->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return inner_->put_accValue(child, value);
    }

private:
    // Private so that only Release can delete the object; drops the reference taken over in the
    // constructor.
    ~NamedAccessible() { inner_->Release(); }
    IAccessible* inner_;
    std::shared_ptr<NameSource> source_;
    LONG refs_ = 1;
};

LRESULT CALLBACK AccessibleSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
    // data is the pointer that SetAccessibleName installed, a heap-allocated shared_ptr owned by
    // this subclass.
    auto& source = *reinterpret_cast<std::shared_ptr<NameSource>*>(data);
    // lParam is compared as a 32-bit value, the width object ids are defined in, so OBJID_CLIENT
    // matches whether or not the sender sign-extended it to the 64-bit LPARAM.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
        const Oleacc& oleacc = OleaccFunctions();
        IAccessible* inner = nullptr;
        if (oleacc.createStd && oleacc.lresultFromObject &&
            SUCCEEDED(oleacc.createStd(hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&inner))) &&
            inner) {
            // On a failed allocation the standard object's reference is released and the message
            // goes on to default processing.
            auto* named = new (std::nothrow) NamedAccessible(inner, source);
            if (!named) {
                inner->Release();
            } else {
                // LresultFromObject keeps its own reference for the reader, so the creator's
                // reference is dropped right after in either case; a positive result is the
                // reference to return, anything else falls through to default processing.
                const LRESULT result = oleacc.lresultFromObject(__uuidof(IAccessible), wParam, named);
                named->Release();
                if (result > 0) return result;
            }
        }
    }
    // WM_NCDESTROY is the window's last message: the subclass removes itself and frees the heap
    // shared_ptr, while wrappers still held by readers keep the NameSource alive with a cleared
    // name.
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, &AccessibleSubclass, kSubclassId);
        source->name = nullptr;  // it may speak of the window being destroyed
        delete &source;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

// A null control is ignored. A control that already has this subclass only gets its shared source
// updated, so wrappers already handed to readers report the new name and role at their next read.
// Otherwise a new source is installed; if SetWindowSubclass fails it is freed and the control
// keeps its standard name.
void SetAccessibleName(HWND control, std::function<std::string()> name, long role) {
    if (!control) return;
    DWORD_PTR existing = 0;
    if (::GetWindowSubclass(control, &AccessibleSubclass, kSubclassId, &existing) && existing) {
        auto& source = *reinterpret_cast<std::shared_ptr<NameSource>*>(existing);
        source->name = std::move(name);
        source->role = role;
        return;
    }
    auto* source = new std::shared_ptr<NameSource>(std::make_shared<NameSource>(NameSource{std::move(name), role}));
    if (!::SetWindowSubclass(control, &AccessibleSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(source)))
        delete source;
}

// The lambda captures its own copy of name, so the caller's string need not outlive the control.
void SetAccessibleName(HWND control, const std::string& name, long role) {
    SetAccessibleName(control, [name] { return name; }, role);
}

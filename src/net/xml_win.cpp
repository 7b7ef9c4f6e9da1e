/*
 * Parses a whole byte buffer into an XmlElement tree with the system's XmlLite reader, which is
 * loaded on first use. ParseXml puts the bytes in a memory stream and sets the reader to refuse
 * DTDs and limit depth. It then pulls nodes one by one: a start tag pushes onto a stack of open
 * elements, and an end tag pops one and hands it to its parent or makes it the root. Text goes to
 * the innermost open element. Every failure returns ok false with an error text.
 */
#include "net/xml_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/late_load_win.h"

namespace {

constexpr UINT kMaxDepth = 32;

using CreateXmlReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// XmlLite ships with Windows but MinGW has no import library for it: the
// function is taken from the system folder's copy.
CreateXmlReaderFn XmlReaderFactory() {
    // The static is initialised once, thread-safely, so the library is loaded and looked up only
    // on the first call; a failed load stays a null pointer and is not retried.
    static const CreateXmlReaderFn factory = [] {
        const HMODULE module = LoadSystemLibrary("xmllite.dll");
        if (!module) return CreateXmlReaderFn{};
        return reinterpret_cast<CreateXmlReaderFn>(reinterpret_cast<void*>(::GetProcAddress(module, "CreateXmlReader")));
    }();
    return factory;
}

// Releases its pointer on destruction and cannot be copied; put() and attach() overwrite without
// releasing, so each is used on an empty holder.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }
    void attach(T* p) { p_ = p; }

private:
    T* p_ = nullptr;
};

// Two passes: the first asks for the byte count, the second fills a buffer of exactly that size;
// no terminator is counted because the length is given.
std::string Ansi(const WCHAR* text, UINT length) {
    if (!text || length == 0) return {};
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

std::string LocalName(IXmlReader* reader) {
    const WCHAR* name = nullptr;
    UINT length = 0;
    if (FAILED(reader->GetLocalName(&name, &length))) return {};
    return Ansi(name, length);
}

std::string Value(IXmlReader* reader) {
    const WCHAR* value = nullptr;
    UINT length = 0;
    if (FAILED(reader->GetValue(&value, &length))) return {};
    return Ansi(value, length);
}

void ReadAttributes(IXmlReader* reader, XmlElement& element) {
    for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute()) {
        if (reader->IsDefault()) continue;
        const WCHAR* prefix = nullptr;
        UINT prefixLength = 0;
        reader->GetPrefix(&prefix, &prefixLength);
        const std::string name = LocalName(reader);
        // Namespace declarations are not data.
        if (Ansi(prefix, prefixLength) == "xmlns" || (prefixLength == 0 && name == "xmlns")) continue;
        element.attributes.emplace_back(name, Value(reader));
    }
    // Returns the reader from the last attribute to the element before the next Read.
    reader->MoveToElement();
}

std::string Where(IXmlReader* reader) {
    UINT line = 0, column = 0;
    reader->GetLineNumber(&line);
    reader->GetLinePosition(&column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string Failure(IXmlReader* reader, HRESULT hr) {
    char code[16];
    // The cast to unsigned long lets %08lX print all 32 bits of a negative HRESULT as eight hex
    // digits.
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hr));
    return Where(reader) + ": the XML is not well-formed (error " + code + ")";
}

}  // namespace

XmlDocument ParseXml(std::string_view bytes) {
    XmlDocument document;
    const CreateXmlReaderFn create = XmlReaderFactory();
    if (!create) {
        document.error = "the system's XML reader (xmllite.dll) is not available";
        return document;
    }
    ComPtr<IStream> stream;
    stream.attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    ComPtr<IXmlReader> reader;
    if (!stream.get() || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.put()), nullptr)) ||
        FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxDepth)) ||
        FAILED(reader->SetInput(stream.get()))) {
        document.error = "the XML reader could not be started";
        return document;
    }

    std::vector<XmlElement> open;
    bool haveRoot = false;
    const auto close = [&](XmlElement element) {
        if (open.empty()) {
            document.root = std::move(element);
            haveRoot = true;
        } else {
            open.back().children.push_back(std::move(element));
        }
    };
    XmlNodeType type = XmlNodeType_None;
    HRESULT hr = S_OK;
    // Some XmlLite versions keep returning the last text of a document cut
    // off inside an element. A document cannot hold more nodes, or more
    // text, than it has bytes: past that the reader is going round in circles.
    std::size_t nodes = 0, text = 0;
    // Every Read counts, comments included. Example: a 100-byte answer stops at its 117th node, or
    // once more than 100 bytes of text were gathered.
    const auto runaway = [&] { return ++nodes > bytes.size() + 16 || text > bytes.size(); };
    while ((hr = reader->Read(&type)) == S_OK) {
        if (runaway()) {
            document.error = Where(reader.get()) + ": the document ends too early";
            return document;
        }
        switch (type) {
        case XmlNodeType_Element: {
            XmlElement element;
            element.name = LocalName(reader.get());
            const bool empty = reader->IsEmptyElement() != FALSE;
            ReadAttributes(reader.get(), element);
            // A self-closing element has no end tag node, so it is closed at once; any other waits
            // on the stack.
            if (empty) close(std::move(element));
            else open.push_back(std::move(element));
            break;
        }
        case XmlNodeType_EndElement:
            if (!open.empty()) {
                XmlElement element = std::move(open.back());
                open.pop_back();
                close(std::move(element));
            }
            break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace:
            // Text outside every element is dropped; whitespace inside one is kept, so an
            // element's text includes indentation around its children.
            if (!open.empty()) {
                const std::string value = Value(reader.get());
                text += value.size();
                open.back().text += value;
            }
            break;
        default:
            break;
        }
    }
    // Read gives S_FALSE at the end of input, which ends the loop without failing; a failure code
    // is reported with the position where reading stopped.
    if (FAILED(hr)) {
        document.error = Failure(reader.get(), hr);
        return document;
    }
    // An empty answer has no root, and so does one that ended with its root still open without the
    // reader failing.
    if (!haveRoot) {
        document.error = "the answer holds no XML document";
        return document;
    }
    document.ok = true;
    return document;
}

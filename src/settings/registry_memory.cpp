/*
 * Implements the two test registries: InstrumentedRegistry wraps every IRegistry call to log it,
 * to let an injected fault answer it instead, and to track handles while they are open.
 * MemoryRegistry does the real work on maps of keys and values. Each public call first works out
 * the key's path and asks Injected whether a fault fires; otherwise it calls the derived class's
 * Do method, and then Record logs the outcome. MemoryRegistry keeps every path lower-cased and
 * hands out numbered handles that map back to those paths.
 */
#include "settings/registry_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/library.h"

namespace MRegistry {

// Only the three predefined roots have a name; any other handle gives empty text, which the code
// below uses to tell a root from an opened key.
std::string RootName(RegHandle root) {
    if (root == HkeyClassesRoot) return "HKCR";
    if (root == HkeyCurrentUser) return "HKCU";
    if (root == HkeyLocalMachine) return "HKLM";
    return {};
}

namespace {
bool SameName(const std::string& a, const std::string& b) { return LowerAscii(a) == LowerAscii(b); }
}  // namespace

// A root resolves to its name and an opened key to the path it was opened by, found by a linear
// search of the keys still open, so a closed handle falls through to the unknown-handle text.
std::string InstrumentedRegistry::PathOf(RegHandle key) const {
    std::string root = RootName(key);
    if (!root.empty()) return root;
    for (const auto& [handle, path] : open_)
        if (handle == key) return path;
    // A handle this registry never gave out: still logged, so a test sees it.
    return "<unknown handle " + std::to_string(key) + ">";
}

std::string InstrumentedRegistry::JoinPath(RegHandle root, const std::string& subKey) const {
    std::string path = PathOf(root);
    if (!subKey.empty()) path += "\\" + subKey;
    return path;
}

void InstrumentedRegistry::Inject(Fault fault) { faults_.push_back({std::move(fault), 0}); }

void InstrumentedRegistry::ClearFaults() { faults_.clear(); }

// Faults are tried in the order they were injected, and the first that fires wins. Every matching
// fault counts the call even when it does not fire, so occurrence 2 lets the first matching call
// through and answers only the second. A fault naming a value never matches Create, Open or Close,
// which pass no value name.
std::optional<long> InstrumentedRegistry::Injected(RegCall call, const std::string& keyPath,
                                                   const std::string* valueName) {
    for (auto& armed : faults_) {
        const Fault& f = armed.fault;
        if (f.call != call) continue;
        if (!f.keyPath.empty() && !SameName(f.keyPath, keyPath)) continue;
        if (f.valueName && (valueName == nullptr || !SameName(*f.valueName, *valueName))) continue;
        ++armed.seen;
        if (f.occurrence == 0 || f.occurrence == armed.seen) return f.result;
    }
    return std::nullopt;
}

long InstrumentedRegistry::Record(RegCall call, std::string keyPath, std::string valueName, std::uint32_t access,
                                  long result) {
    calls_.push_back({call, std::move(keyPath), std::move(valueName), access, result});
    return result;
}

// The path is joined from the requested subKey, so under simulated WOW64 the log and OpenKeys show
// the path asked for, not where the key landed. A fault sets key to 0 and skips the real call, and
// only a successful open is remembered for PathOf and OpenKeys.
long InstrumentedRegistry::OpenThrough(RegCall call, RegHandle root, const std::string& subKey,
                                       std::uint32_t options, std::uint32_t access, RegHandle& key) {
    std::string path = JoinPath(root, subKey);
    if (const auto injected = Injected(call, path, nullptr)) {
        key = 0;
        return Record(call, std::move(path), {}, access, *injected);
    }
    const long result = call == RegCall::Create ? DoCreateKey(root, subKey, options, access, key)
                                                : DoOpenKey(root, subKey, options, access, key);
    if (result == ErrorSuccess) open_.emplace_back(key, path);
    return Record(call, std::move(path), {}, access, result);
}

long InstrumentedRegistry::CreateKey(RegHandle root, const std::string& subKey, std::uint32_t options,
                                     std::uint32_t access, RegHandle& key) {
    return OpenThrough(RegCall::Create, root, subKey, options, access, key);
}

long InstrumentedRegistry::OpenKey(RegHandle root, const std::string& subKey, std::uint32_t options,
                                   std::uint32_t access, RegHandle& key) {
    return OpenThrough(RegCall::Open, root, subKey, options, access, key);
}

long InstrumentedRegistry::QueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type,
                                      unsigned char* data, std::uint32_t* size) {
    std::string path = PathOf(key);
    if (const auto injected = Injected(RegCall::Query, path, &valueName))
        return Record(RegCall::Query, std::move(path), valueName, 0, *injected);
    return Record(RegCall::Query, std::move(path), valueName, 0, DoQueryValue(key, valueName, type, data, size));
}

long InstrumentedRegistry::SetValue(RegHandle key, const std::string& valueName, std::uint32_t type,
                                    const unsigned char* data, std::uint32_t size) {
    std::string path = PathOf(key);
    if (const auto injected = Injected(RegCall::Set, path, &valueName))
        return Record(RegCall::Set, std::move(path), valueName, 0, *injected);
    return Record(RegCall::Set, std::move(path), valueName, 0, DoSetValue(key, valueName, type, data, size));
}

// The path is taken before closing, because PathOf can no longer find the handle afterwards. The
// key leaves open_ only on a successful close, so a faulted close still shows in OpenKeys.
long InstrumentedRegistry::CloseKey(RegHandle key) {
    std::string path = PathOf(key);
    if (const auto injected = Injected(RegCall::Close, path, nullptr))
        return Record(RegCall::Close, std::move(path), {}, 0, *injected);
    const long result = DoCloseKey(key);
    if (result == ErrorSuccess) {
        const auto it = std::find_if(open_.begin(), open_.end(), [key](const auto& h) { return h.first == key; });
        if (it != open_.end()) open_.erase(it);
    }
    return Record(RegCall::Close, std::move(path), {}, 0, result);
}

std::vector<std::string> InstrumentedRegistry::OpenKeys() const {
    std::vector<std::string> paths;
    for (const auto& entry : open_) paths.push_back(entry.second);
    return paths;
}

// The roots always exist, as they do in Windows.
MemoryRegistry::MemoryRegistry() : keys_{{"hkcr", {}}, {"hkcu", {}}, {"hklm", {}}} {}

// Builds the lower-cased full path from a root's name or an opened handle's stored path, then the
// subKey: (HKLM, "SOFTWARE\X") gives "hklm\software\x". An unknown handle gives nullopt.
std::optional<std::string> MemoryRegistry::Resolve(RegHandle root, const std::string& subKey) const {
    std::string path = LowerAscii(RootName(root));
    if (path.empty()) {
        const auto it = handles_.find(root);
        if (it == handles_.end()) return std::nullopt;
        path = it->second.path;
    }
    if (!subKey.empty()) path += "\\" + LowerAscii(subKey);
    return path;
}

// Makes every parent before the key itself: "hklm\a\b" makes "hklm", "hklm\a" and "hklm\a\b" and
// leaves existing ones untouched. The returned reference stays valid because std::map never moves
// its elements.
MemoryRegistry::Key& MemoryRegistry::Create(const std::string& path) {
    for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1))
        keys_[path.substr(0, slash)];
    return keys_[path];
}

void MemoryRegistry::PutKey(RegHandle root, const std::string& subKey) {
    if (const auto path = Resolve(root, subKey)) Create(*path);
}

void MemoryRegistry::PutValue(RegHandle root, const std::string& subKey, const std::string& name,
                              std::uint32_t type, std::string bytes) {
    if (const auto path = Resolve(root, subKey)) Create(*path).values[LowerAscii(name)] = {type, std::move(bytes)};
}

void MemoryRegistry::PutString(RegHandle root, const std::string& subKey, const std::string& name,
                               const std::string& text) {
    PutValue(root, subKey, name, RegSz, text + '\0');
}

bool MemoryRegistry::HasKey(RegHandle root, const std::string& subKey) const {
    const auto path = Resolve(root, subKey);
    return path && keys_.count(*path) != 0;
}

std::optional<MemoryRegistry::Value> MemoryRegistry::Find(RegHandle root, const std::string& subKey,
                                                          const std::string& name) const {
    const auto path = Resolve(root, subKey);
    if (!path) return std::nullopt;
    const auto key = keys_.find(*path);
    if (key == keys_.end()) return std::nullopt;
    const auto value = key->second.values.find(LowerAscii(name));
    if (value == key->second.values.end()) return std::nullopt;
    return value->second;
}

std::optional<std::string> MemoryRegistry::FindString(RegHandle root, const std::string& subKey,
                                                      const std::string& name) const {
    auto value = Find(root, subKey, name);
    if (!value || value->type != RegSz) return std::nullopt;
    std::string text = std::move(value->bytes);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::vector<std::string> MemoryRegistry::AllValues() const {
    std::vector<std::string> all;
    for (const auto& [path, key] : keys_)
        for (const auto& entry : key.values) all.push_back(path + "\\" + entry.first);
    return all;
}

long MemoryRegistry::Attach(RegHandle root, const std::string& subKey, std::uint32_t access, bool create,
                            RegHandle& key) {
    key = 0;
    std::string viewed = subKey;
    const std::string lower = LowerAscii(subKey);
    if (wow64_ && root == HkeyLocalMachine && (access & KeyWow64_64Key) == 0 && lower.rfind("software\\", 0) == 0 &&
        lower.rfind("software\\wow6432node", 0) != 0)
        viewed = "SOFTWARE\\WOW6432Node" + subKey.substr(8);
    const auto path = Resolve(root, viewed);
    if (!path) return ErrorInvalidHandle;
    if (create)
        Create(*path);
    else if (keys_.count(*path) == 0)
        return ErrorFileNotFound;
    // Handles start at 0x1000 and grow by 4 and are never reused, so a closed handle stays
    // invalid. The access mask is kept for KeyFor's checks.
    key = nextHandle_;
    nextHandle_ += 4;
    handles_[key] = {*path, access};
    return ErrorSuccess;
}

long MemoryRegistry::DoCreateKey(RegHandle root, const std::string& subKey, std::uint32_t, std::uint32_t access,
                                 RegHandle& key) {
    return Attach(root, subKey, access, true, key);
}

long MemoryRegistry::DoOpenKey(RegHandle root, const std::string& subKey, std::uint32_t, std::uint32_t access,
                               RegHandle& key) {
    return Attach(root, subKey, access, false, key);
}

// Roots are looked up by name and pass every access check, while an opened handle must carry at
// least one bit of neededAccess. KeyRead (0x20019) shares no bit with KeySetValue (0x0002), so
// SetValue on a key opened for reading gets ErrorAccessDenied.
long MemoryRegistry::KeyFor(RegHandle key, std::uint32_t neededAccess, Key*& found) {
    found = nullptr;
    const std::string root = LowerAscii(RootName(key));
    if (!root.empty()) {
        found = &keys_.at(root);
        return ErrorSuccess;
    }
    const auto handle = handles_.find(key);
    if (handle == handles_.end()) return ErrorInvalidHandle;
    if ((handle->second.access & neededAccess) == 0) return ErrorAccessDenied;
    found = &keys_.at(handle->second.path);
    return ErrorSuccess;
}

long MemoryRegistry::DoQueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type,
                                  unsigned char* data, std::uint32_t* size) {
    Key* found = nullptr;
    if (const long result = KeyFor(key, KeyQueryValue, found); result != ErrorSuccess) return result;
    const auto& values = found->values;
    const auto value = values.find(LowerAscii(valueName));
    if (value == values.end()) return ErrorFileNotFound;
    const std::string& bytes = value->second.bytes;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (type != nullptr) *type = value->second.type;
    // A size-only query reports the stored size times sizeSkew_: "abc\0" is 4 bytes, and after
    // OverReportSizes(2) the answer is 8.
    if (data == nullptr) {
        if (size != nullptr) *size = needed * sizeSkew_;
        return ErrorSuccess;
    }
    if (size == nullptr) return ErrorInvalidParameter;
    // A short buffer gets the real size, not the skewed one: a 3-byte buffer for those 4 bytes
    // answers ErrorMoreData with *size 4 and nothing copied, though type was already written.
    if (*size < needed) {
        *size = needed;
        return ErrorMoreData;
    }
    if (needed != 0) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ErrorSuccess;
}

long MemoryRegistry::DoSetValue(RegHandle key, const std::string& valueName, std::uint32_t type,
                                const unsigned char* data, std::uint32_t size) {
    Key* found = nullptr;
    if (const long result = KeyFor(key, KeySetValue, found); result != ErrorSuccess) return result;
    // Zero bytes with null data store an empty value. The bytes are kept as given, so, unlike
    // PutString, this adds no terminating zero.
    if (data == nullptr && size != 0) return ErrorInvalidParameter;
    std::string bytes = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
    found->values[LowerAscii(valueName)] = {type, std::move(bytes)};
    return ErrorSuccess;
}

long MemoryRegistry::DoCloseKey(RegHandle key) {
    // Closing a root succeeds and leaves the root usable; a handle closed twice, or one never
    // given out, answers ErrorInvalidHandle.
    if (!RootName(key).empty()) return ErrorSuccess;
    return handles_.erase(key) != 0 ? ErrorSuccess : ErrorInvalidHandle;
}

}  // namespace MRegistry

#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/registry_api.h"

// Registries for tests: an in-memory store, and a wrapper around any other
// registry (the real one under Wine). Both log every call, can make any call
// answer with a chosen result code, and say which keys are still open.
namespace MRegistry {

enum class RegCall { Create, Open, Query, Set, Close };

// A key's path as the log and the faults name it: "HKLM", "HKCU" or "HKCR",
// then the subkeys, e.g. "HKLM\SOFTWARE\Pelto\Quorvane". Faults compare
// paths and value names without regard to ASCII letter case, as the registry
// compares them.
std::string RootName(RegHandle root);

struct CallRecord {
    RegCall call;
    std::string keyPath;    // the key created or opened, or the key the handle stands for
    std::string valueName;  // Query and Set only
    std::uint32_t access = 0;  // Create and Open only
    long result = 0;
};

// Makes matching calls answer with result instead of doing their work; the
// outputs are left as they were (a failed Create or Open gives key 0).
struct Fault {
    RegCall call;
    std::string keyPath = {};                           // empty: any key
    std::optional<std::string> valueName = std::nullopt; // Query and Set: only this value; nullopt: any
    long result = ErrorAccessDenied;
    int occurrence = 0;  // 0: every matching call; n: only the n-th matching call
};

class InstrumentedRegistry : public IRegistry {
public:
    long CreateKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                   RegHandle& key) final;
    long OpenKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                 RegHandle& key) final;
    long QueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type, unsigned char* data,
                    std::uint32_t* size) final;
    long SetValue(RegHandle key, const std::string& valueName, std::uint32_t type, const unsigned char* data,
                  std::uint32_t size) final;
    long CloseKey(RegHandle key) final;

    void Inject(Fault fault);
    void ClearFaults();

    const std::vector<CallRecord>& Calls() const noexcept { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Paths of the keys opened or created through this registry and not yet
    // closed, in the order they were opened.
    std::vector<std::string> OpenKeys() const;

protected:
    virtual long DoCreateKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                             RegHandle& key) = 0;
    virtual long DoOpenKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                           RegHandle& key) = 0;
    virtual long DoQueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type, unsigned char* data,
                              std::uint32_t* size) = 0;
    virtual long DoSetValue(RegHandle key, const std::string& valueName, std::uint32_t type,
                            const unsigned char* data, std::uint32_t size) = 0;
    virtual long DoCloseKey(RegHandle key) = 0;

private:
    struct ArmedFault {
        Fault fault;
        int seen = 0;
    };
    std::string PathOf(RegHandle key) const;
    std::string JoinPath(RegHandle root, const std::string& subKey) const;
    long OpenThrough(RegCall call, RegHandle root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t access, RegHandle& key);
    std::optional<long> Injected(RegCall call, const std::string& keyPath, const std::string* valueName);
    long Record(RegCall call, std::string keyPath, std::string valueName, std::uint32_t access, long result);

    std::vector<ArmedFault> faults_;
    std::vector<CallRecord> calls_;
    std::vector<std::pair<RegHandle, std::string>> open_;
};

// A whole registry in memory, with the behaviour of the real one that the
// settings code relies on: key and value names compare case-insensitively,
// creating a key creates its parents, a handle opened without KeySetValue
// cannot set values, and querying into a small buffer gives ErrorMoreData.
class MemoryRegistry final : public InstrumentedRegistry {
public:
    MemoryRegistry();

    struct Value {
        std::uint32_t type = RegSz;
        std::string bytes;
    };

    // Stores text as REG_SZ with its terminating zero, creating the key.
    void PutString(RegHandle root, const std::string& subKey, const std::string& name, const std::string& text);
    // Stores exactly these bytes with this type, creating the key.
    void PutValue(RegHandle root, const std::string& subKey, const std::string& name, std::uint32_t type,
                  std::string bytes);
    void PutKey(RegHandle root, const std::string& subKey);

    bool HasKey(RegHandle root, const std::string& subKey) const;
    std::optional<Value> Find(RegHandle root, const std::string& subKey, const std::string& name) const;
    // A REG_SZ value's text without its terminating zero; nullopt when the
    // value is missing or of another type.
    std::optional<std::string> FindString(RegHandle root, const std::string& subKey, const std::string& name) const;
    // Every value of the store, as "path\name" (value names lower-cased).
    std::vector<std::string> AllValues() const;

    // Makes a size-only query report factor times the stored size, as the
    // ANSI call may (it can answer with the size of the wide text); a query
    // with a buffer still reports the real size.
    void OverReportSizes(std::uint32_t factor) { sizeSkew_ = factor; }

    // Shows HKLM\SOFTWARE as a 32-bit process on 64-bit Windows sees it: a key
    // opened or created without KeyWow64_64Key lands under
    // HKLM\SOFTWARE\WOW6432Node. Put, Find and HasKey take physical paths.
    void SimulateWow64() { wow64_ = true; }

protected:
    long DoCreateKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                     RegHandle& key) override;
    long DoOpenKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                   RegHandle& key) override;
    long DoQueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type, unsigned char* data,
                      std::uint32_t* size) override;
    long DoSetValue(RegHandle key, const std::string& valueName, std::uint32_t type, const unsigned char* data,
                    std::uint32_t size) override;
    long DoCloseKey(RegHandle key) override;

private:
    struct Key {
        std::map<std::string, Value> values;  // by lower-cased name
    };
    struct OpenHandle {
        std::string path;  // lower-cased full path
        std::uint32_t access = 0;
    };
    std::optional<std::string> Resolve(RegHandle root, const std::string& subKey) const;
    Key& Create(const std::string& path);
    // A new handle to the key, which Create makes first when it is missing.
    long Attach(RegHandle root, const std::string& subKey, std::uint32_t access, bool create, RegHandle& key);
    // The key a handle stands for, if the handle may do what neededAccess says.
    long KeyFor(RegHandle key, std::uint32_t neededAccess, Key*& found);

    std::map<std::string, Key> keys_;  // by lower-cased full path
    std::map<RegHandle, OpenHandle> handles_;
    RegHandle nextHandle_ = 0x1000;
    std::uint32_t sizeSkew_ = 1;
    bool wow64_ = false;
};

// Hands every call on to another registry, adding the log, the faults and
// the open-key report.
class PassThroughRegistry final : public InstrumentedRegistry {
public:
    explicit PassThroughRegistry(IRegistry& inner) noexcept : inner_(inner) {}

protected:
    long DoCreateKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                     RegHandle& key) override {
        return inner_.CreateKey(root, subKey, options, access, key);
    }
    long DoOpenKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                   RegHandle& key) override {
        return inner_.OpenKey(root, subKey, options, access, key);
    }
    long DoQueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type, unsigned char* data,
                      std::uint32_t* size) override {
        return inner_.QueryValue(key, valueName, type, data, size);
    }
    long DoSetValue(RegHandle key, const std::string& valueName, std::uint32_t type, const unsigned char* data,
                    std::uint32_t size) override {
        return inner_.SetValue(key, valueName, type, data, size);
    }
    long DoCloseKey(RegHandle key) override { return inner_.CloseKey(key); }

private:
    IRegistry& inner_;
};

}  // namespace MRegistry

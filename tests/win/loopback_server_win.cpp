#include "loopback_server_win.h"

#include <wincrypt.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "ui/background_win.h"

#ifndef QV_TEST_SERVER_SCRIPT
#error "QV_TEST_SERVER_SCRIPT names tests/server/loopback_server.py"
#endif

namespace {

// Each constructor pre-increments this, so the first server's folder is "loopback-server-1" and
// later ones in the same process never collide.
int servers = 0;

// Taken by value, so the caller's string is untouched; "C:/a/b" becomes "C:\a\b".
std::string Slashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// A set QV_TEST_PYTHON wins; otherwise the fixed Unix interpreter path is handed to CreateProcessA
// as is.
std::string Python() {
    char path[MAX_PATH] = {};
    if (::GetEnvironmentVariableA("QV_TEST_PYTHON", path, MAX_PATH) > 0) return path;
    return "/usr/bin/python3";  // Debian's, as scripts/setup.sh installs it
}

// CERT_STORE_ADD_REPLACE_EXISTING makes a repeated add of the same certificate succeed; false
// means the store would not open or the add failed, and the store is closed in both cases.
bool AddToRoot(const std::vector<unsigned char>& der) {
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                                       L"Root");
    if (!store) return false;
    const BOOL added = ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                                          static_cast<DWORD>(der.size()),
                                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    // Closing writes the store back to the registry, where the chain engine reads it.
    ::CertCloseStore(store, 0);
    return added != FALSE;
}

// A certificate that fails to parse or is not in the store leaves the store unchanged, and
// failures are silent.
void RemoveFromRoot(const std::vector<unsigned char>& der) {
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                                       L"Root");
    if (!store) return;
    PCCERT_CONTEXT wanted = ::CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                           static_cast<DWORD>(der.size()));
    if (wanted) {
        PCCERT_CONTEXT found = ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted,
                                                            nullptr);
        if (found) ::CertDeleteCertificateFromStore(found);  // frees found
        ::CertFreeCertificateContext(wanted);
    }
    ::CertCloseStore(store, 0);
}

// The tests' server and the product's threads are done with before the
// program ends.
class SharedServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override;
};

// The function-local static exists whenever Shared or TearDown first asks for it, whatever order
// static objects in other files are built in.
std::unique_ptr<LoopbackServer>& SharedServer() {
    static std::unique_ptr<LoopbackServer> server;
    return server;
}

// Held /hang/ requests are released first so product threads blocked on them can finish within
// kWorkBoundMs. Only then is the server destroyed, which stops it and untrusts its authority.
void SharedServerEnvironment::TearDown() {
    if (SharedServer()) SharedServer()->ReleaseHeld();
    WaitForBackgroundWork(kWorkBoundMs);
    SharedServer().reset();
}

// Registering during static initialization makes gtest call TearDown after every test has run;
// gtest owns the environment object.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedServerEnvironment);

}  // namespace

// The Wine export is looked up once. Outside Wine it is absent and every call returns empty. The
// wide string widens each byte, so only ASCII paths convert faithfully, and the returned heap
// buffer is copied and then freed.
std::string UnixPath(const std::string& windowsPath) {
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    static const auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return {};
    const std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string path = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return path;
}

LoopbackServer::LoopbackServer(const Options& options)
    : options_(options), root_("loopback-server-" + std::to_string(++servers)) {
    // An empty Unix path sets error_ and returns with port_ still 0, so Running is false and the
    // destructor sends no stop.
    const std::string root = UnixPath(root_.Path());
    if (root.empty()) {
        error_ = "not running under Wine: no Unix path for " + root_.Path();
        return;
    }
    // A folder left by an earlier run of the same process number must not
    // pass off its server as this one.
    for (const char* stale : {"ready.json", "requests.log", "alive"}) ::DeleteFileA(root_.File(stale).c_str());
    // Started before the script so "alive" is already being refreshed when it runs; it is
    // rewritten every 500 ms until stopping_ is set.
    heartbeat_ = std::thread([this] {
        while (!stopping_) {
            WriteBytes(root_.File("alive"), "alive");
            ::Sleep(500);
        }
    });
    // The package is converted to a Unix path, while releaseKey is passed exactly as given.
    std::string command = "\"" + Python() + "\" \"" QV_TEST_SERVER_SCRIPT "\" --root \"" + root + "\" --ready \"" +
                          root + "/ready.json\" --release-version " + options.releaseVersion;
    if (options.plain) command += " --plain";
    if (!options.package.empty()) command += " --package \"" + UnixPath(options.package) + "\"";
    if (!options.releaseKey.empty()) command += " --release-key \"" + options.releaseKey + "\"";

    // Its output goes to its own log, not to the test's pipes.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    // The handle is made inheritable and CreateProcessA is called with bInheritHandles TRUE, so
    // the child gets it as all three standard handles. The parent's copy is closed straight after.
    HANDLE nul = ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    // command.data() gives CreateProcessA the writable buffer it may modify.
    const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                         nullptr, &startup, &process);
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    if (!started) {
        error_ = "could not start " + command + " (error " + std::to_string(::GetLastError()) + ")";
        return;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    // Key and certificate generation takes a moment.
    const std::string ready = root_.File("ready.json");
    std::string text;
    // Polls up to 600 times at 100 ms, about a minute, until ready.json has any content.
    for (int i = 0; i < 600 && text.empty(); ++i) {
        ::Sleep(100);
        text = ReadBytes(ready);
    }
    std::smatch port;
    // Only the port is taken from the JSON, so "port": 8443 gives 8443. Empty or partial text
    // falls through to an error that carries server.log.
    if (!std::regex_search(text, port, std::regex("\"port\": *([0-9]+)"))) {
        error_ = "the test server did not start; see " + root_.File("server.log") + ":\n" +
                 ReadBytes(root_.File("server.log"));
        return;
    }
    port_ = std::stoi(port[1]);
    // A plain server has no certificate, and an untrusted one stays out of the store. In both
    // cases authority_ stays empty, so the destructor removes nothing.
    if (!options.plain && options.trusted) {
        const std::string der = ReadBytes(Slashes(root_.Path() + "/.tls/ca.der"));
        authority_.assign(der.begin(), der.end());
        if (authority_.empty() || !AddToRoot(authority_)) error_ = "could not trust the test server's authority";
    }
}

// Order: end the heartbeat, ask the server to stop, then untrust. The sleep lets the server
// release its files before root_ is destroyed after this body.
LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    if (heartbeat_.joinable()) heartbeat_.join();
    if (port_) Control("/__stop");
    if (!authority_.empty()) RemoveFromRoot(authority_);
    // The server's files are gone with the scratch folder once it has let go.
    ::Sleep(300);
}

// A failed first start is kept and returned again, so later callers see the same Error instead of
// a retry.
LoopbackServer& LoopbackServer::Shared() {
    auto& server = SharedServer();
    if (!server) {
        Options options;
        options.package = TestBinFolder() + "\\fixtures\\StockImporter.exe";
        server = std::make_unique<LoopbackServer>(options);
    }
    return *server;
}

std::string LoopbackServer::Origin() const { return std::string(options_.plain ? "http" : "https") + "://" + HostAndPort(); }

void LoopbackServer::Put(const std::string& path, const std::string& bytes) const {
    std::string folder = root_.Path();
    std::string rest = path;
    for (std::size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
        if (slash > 0) {
            folder += "\\" + rest.substr(0, slash);
            ::CreateDirectoryA(folder.c_str(), nullptr);
        }
        rest = rest.substr(slash + 1);
    }
    WriteBytes(folder + "\\" + rest, bytes);
}

// path is appended straight to the root, so it should start with '/': "/x/y" becomes root\x\y.
void LoopbackServer::Remove(const std::string& path) const { ::DeleteFileA(Slashes(root_.Path() + path).c_str()); }

void LoopbackServer::UseAnswer(const std::string& name) const {
    Put("/updates/l50upd.asp", ReadBytes(root_.File("answers\\" + name + ".xml")));
}

// Empty lines and the "/__" control requests this class sends are left out.
std::vector<std::string> LoopbackServer::Requests() const {
    std::vector<std::string> lines;
    std::istringstream log(ReadBytes(root_.File("requests.log")));
    for (std::string line; std::getline(log, line);)
        if (!line.empty() && line.rfind("/__", 0) != 0) lines.push_back(line);
    return lines;
}

// A plain substring test, so "/updates" matches "/updates/l50upd.asp?v=1".
bool LoopbackServer::Asked(const std::string& part) const {
    for (const std::string& request : Requests())
        if (request.find(part) != std::string::npos) return true;
    return false;
}

// Deleting the log is what makes Requests start afresh.
void LoopbackServer::ClearRequests() const { ::DeleteFileA(root_.File("requests.log").c_str()); }

// Does nothing if the server never reported a port.
void LoopbackServer::ReleaseHeld() const {
    if (port_) Control("/__release");
}

// A missing file or one of any length other than 65 bytes leaves the array zero-filled.
std::array<std::uint8_t, 65> LoopbackServer::ReleaseKey() const {
    std::array<std::uint8_t, 65> key{};
    const std::string bytes = ReadBytes(root_.File("release\\public.bin"));
    if (bytes.size() == key.size()) std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Test-only requests to the server itself, whatever its certificate.
void LoopbackServer::Control(const std::string& path) const {
    // Each call opens its own proxy-less session with 5 s resolve, connect, send and receive
    // timeouts. The response body is never read, and every failure is silent.
    HINTERNET session = ::WinHttpOpen(L"QuorvaneTests", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) return;
    ::WinHttpSetTimeouts(session, 5000, 5000, 5000, 5000);
    HINTERNET connection = ::WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port_), 0);
    const std::wstring widePath(path.begin(), path.end());
    HINTERNET request = connection ? ::WinHttpOpenRequest(connection, L"GET", widePath.c_str(), nullptr,
                                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                          options_.plain ? 0 : WINHTTP_FLAG_SECURE)
                                   : nullptr;
    if (request) {
        // Ignoring these errors lets control requests work whether or not the authority was
        // trusted.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                      SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
        ::WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
        if (::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            ::WinHttpReceiveResponse(request, nullptr);
        ::WinHttpCloseHandle(request);
    }
    if (connection) ::WinHttpCloseHandle(connection);
    ::WinHttpCloseHandle(session);
}

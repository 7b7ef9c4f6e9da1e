/*
 * Performs one blocking GET through WinHTTP and reports how it ended in the NetProblem of
 * HttpResult. HttpGet parses and vets the address, then opens a session with the user's proxy and
 * TLS 1.2 or later. It sends the request, retrying once without the revocation check when
 * RetryWithoutRevocation allows. Only status 200 goes on to the body, which streams in 64 KiB
 * pieces to the sink or into result.body, within maxBytes. An optional HttpProgress carries cancel
 * requests in, and activity times and byte counts out.
 */
#include "net/http_win.h"

#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "common/handles_win.h"
#include "common/log.h"
#include "net/http_url.h"
#include "resources/version.h"

namespace {

// Widens each byte to one wchar_t. This is correct for ASCII, the only text a parsed address can
// hold.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Certificate details arrive through the status callback before the call
// fails with its general error.
void CALLBACK SecureFailure(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    // The context is the address of HttpGet's secureFlags, so the failure flags land where
    // Classify and RetryWithoutRevocation read them.
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context && info)
        *reinterpret_cast<DWORD*>(context) = *static_cast<DWORD*>(info);
}

NetFailure Classify(DWORD error, DWORD secureFlags) {
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return NetFailure::NameNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return NetFailure::CannotConnect;
    case ERROR_WINHTTP_TIMEOUT:
        return NetFailure::Timeout;
    case ERROR_WINHTTP_OPERATION_CANCELLED:
        return NetFailure::Cancelled;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return NetFailure::Certificate;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        // A channel error that arrives with certificate flags set is treated as a certificate
        // problem; with no flags, it counts as a failure of the secure channel itself.
        return secureFlags != 0 ? NetFailure::Certificate : NetFailure::SecureChannel;
    default:
        return NetFailure::Other;
    }
}

// TLS 1.2 and later only, asked for explicitly: older systems' defaults still
// allow TLS 1.0. A system that knows no TLS 1.3 flag takes TLS 1.2 alone.
bool RequireModernTls(HINTERNET session) {
    // The pair of 1.2 and 1.3 is tried first, then 1.2 alone. If both are rejected, HttpGet stops
    // before connecting, classed as a secure-channel failure.
    for (DWORD protocols : {DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3},
                            DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2}})
        if (::WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) return true;
    return false;
}

}  // namespace

// Wine reports an unanswerable check as a channel error with no flags.
bool RetryWithoutRevocation(unsigned long error, unsigned long secureFlags) {
    // An unreachable revocation list is retried. The generic secure failure is retried only when
    // its flags are exactly the revocation-failed flag, so a certificate that is also revoked or
    // bad in another way is not retried.
    if (error == ERROR_WINHTTP_SECURE_CERT_REV_FAILED) return true;
    if (error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR) return secureFlags == 0;
    return error == ERROR_WINHTTP_SECURE_FAILURE && secureFlags == WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED;
}

HttpProgress::HttpProgress() { Touch(); }

void HttpProgress::Touch() noexcept { lastTouch_ = ::GetTickCount64(); }

unsigned long long HttpProgress::IdleMs() const noexcept { return ::GetTickCount64() - lastTouch_; }

HttpResult HttpGet(const std::string& urlText, const HttpOptions& options, HttpProgress* progress,
                   const HttpSink& sink) {
    HttpResult result;
    NetProblem& problem = result.problem;
    const auto url = ParseHttpUrl(urlText);
    if (!url) {
        problem.kind = NetFailure::RefusedAddress;
        problem.detail = "\"" + urlText + "\" is not a web address";
        return result;
    }
    problem.host = url->host;
    // The query is left out of the path kept for error reports.
    problem.path = url->pathAndQuery.substr(0, url->pathAndQuery.find('?'));
    if (const auto refusal = UrlRefusal(*url, options.plainHttpToLoopback)) {
        problem.kind = NetFailure::RefusedAddress;
        problem.detail = *refusal;
        return result;
    }
    const auto touch = [&] {
        if (progress) progress->Touch();
    };
    const auto cancelled = [&] { return progress && progress->Cancelled(); };
    DWORD secureFlags = 0;
    // Each failure from here on records its kind and its system code together. secureFlags is read
    // at that moment, so it reflects the last request sent.
    const auto fail = [&](DWORD error) {
        problem.kind = Classify(error, secureFlags);
        problem.systemCode = error;
        return result;
    };

    // Loopback never goes through a proxy. Elsewhere the user's own proxy
    // (Internet Options) wins over the machine's WinHTTP setting, as offices
    // usually set only the former.
    const bool loopback = IsLoopbackHost(url->host);
    DWORD access = loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    std::wstring proxy, bypass;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    // The returned strings belong to the caller and are freed with GlobalFree, which happens only
    // after proxy and bypass have copied them into wstrings.
    if (!loopback && ::WinHttpGetIEProxyConfigForCurrentUser(&user)) {
        if (user.lpszProxy && *user.lpszProxy) {
            access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
            proxy = user.lpszProxy;
            if (user.lpszProxyBypass) bypass = user.lpszProxyBypass;
        }
        for (LPWSTR text : {user.lpszAutoConfigUrl, user.lpszProxy, user.lpszProxyBypass})
            if (text) ::GlobalFree(text);
    }
    unique_hinternet session(::WinHttpOpen(Wide(QV_PROGRAM_TITLE "/" QV_VERSION_TEXT).c_str(), access,
                                           proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                                           bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0));
    if (!session) return fail(::GetLastError());
    if (url->secure && !RequireModernTls(session.get())) return fail(ERROR_WINHTTP_SECURE_CHANNEL_ERROR);
    const int t = options.timeoutMs;
    ::WinHttpSetTimeouts(session.get(), t, t, t, t);

    unique_hinternet connection(::WinHttpConnect(session.get(), Wide(url->host).c_str(), url->port, 0));
    if (!connection) return fail(::GetLastError());
    unique_hinternet request;
    // The address of secureFlags travels as the request context, so the static callback can write
    // into this call's own variable.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&secureFlags);
    // True when the answer's headers have arrived; else error says why not.
    const auto send = [&](bool checkRevocation, DWORD& error) {
        // Cleared before each attempt, so the retry's classification sees only its own certificate
        // flags.
        secureFlags = 0;
        request.reset(::WinHttpOpenRequest(connection.get(), L"GET", Wide(url->pathAndQuery).c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           url->secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) {
            error = ::GetLastError();
            return false;
        }
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
        ::WinHttpSetStatusCallback(request.get(), &SecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
        DWORD noCookies = WINHTTP_DISABLE_COOKIES;
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof(noCookies));
        if (url->secure && checkRevocation) {
            DWORD revocation = WINHTTP_ENABLE_SSL_REVOCATION;
            ::WinHttpSetOption(request.get(), WINHTTP_OPTION_ENABLE_FEATURE, &revocation, sizeof(revocation));
        }
        // Touching after each blocking step keeps the waiting side's IdleMs low while the request
        // is still advancing.
        touch();
        if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                  0)) {
            error = ::GetLastError();
            return false;
        }
        touch();
        if (!::WinHttpReceiveResponse(request.get(), nullptr)) {
            error = ::GetLastError();
            return false;
        }
        touch();
        return true;
    };
    DWORD error = 0;
    // The first https attempt checks revocation. A failure after Cancel was requested is reported
    // as Cancelled, whatever WinHTTP's error. Only https errors that RetryWithoutRevocation
    // accepts lead to the second attempt.
    if (!send(url->secure, error)) {
        if (cancelled()) return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
        if (!(url->secure && RetryWithoutRevocation(error, secureFlags))) return fail(error);
        LogLine("HTTPS: revocation of " + url->host + "'s certificate could not be checked (system error " +
                std::to_string(error) + "); asked again without that check");
        if (!send(false, error)) return fail(error);
    }
    if (cancelled()) return fail(ERROR_WINHTTP_OPERATION_CANCELLED);

    DWORD status = 0, size = sizeof(status);
    if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return fail(::GetLastError());
    result.status = static_cast<int>(status);
    // Any status other than 200 ends the call as HttpStatus, without reading the body.
    if (status != 200) {
        problem.kind = NetFailure::HttpStatus;
        problem.status = static_cast<int>(status);
        return result;
    }
    DWORD length = 0;
    size = sizeof(length);
    bool lengthKnown = false;
    // Content-Length is optional. When present, it sets the expected size for progress and refuses
    // an oversized answer before any byte is read; without it, the loop enforces maxBytes as bytes
    // arrive.
    if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX)) {
        lengthKnown = true;
        if (progress) progress->SetExpected(length);
        if (length > options.maxBytes) {
            problem.kind = NetFailure::TooLarge;
            problem.limit = options.maxBytes;
            return result;
        }
    }

    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        if (cancelled()) return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
        DWORD read = 0;
        if (!::WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return fail(::GetLastError());
        touch();
        // A zero-byte read ends the body. If the declared length was not reached, the answer is
        // CutShort and the collected body is dropped.
        if (read == 0) {
            // WinHTTP ends quietly when the connection drops early.
            if (lengthKnown && total != length) {
                problem.kind = NetFailure::CutShort;
                result.body.clear();
            }
            break;
        }
        total += read;
        if (progress) progress->SetReceived(total);
        // The limit applies to the running total before the piece is handed on. With maxBytes of 1
        // MiB, a piece that brings the total to 1 MiB + 1 is never delivered.
        if (total > options.maxBytes) {
            problem.kind = NetFailure::TooLarge;
            problem.limit = options.maxBytes;
            result.body.clear();
            return result;
        }
        if (sink) {
            if (!sink(buffer.data(), read)) return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
        } else {
            result.body.append(buffer.data(), read);
        }
    }
    return result;
}

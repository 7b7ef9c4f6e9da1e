/*
 * Runs one blocking RSS update check. It validates the configured server and feed names, builds
 * the URL, and fetches the feed with the settings' timeout and the feed size cap. It then parses
 * the XML, reads the items and turns the newest offer for the program into a verdict. Each failure
 * stops at its step, returning an outcome with ok false and an error text.
 */
#include "update/rss_check_win.h"

#include "net/http_url.h"
#include "net/xml_win.h"

namespace {

std::string HostOf(const std::string& server) {
    // An unparseable setting falls back to its raw text, so the message still names something.
    const auto name = ParseServerName(server);
    return name ? name->host : server;
}

std::string Unreadable(const std::string& host, const std::string& why) {
    return "The RSS feed from " + host + " could not be read (" + why +
           "). Try again later, or contact Pelto support if this goes on.";
}

}  // namespace

// Checks run in order: server name, feed name, download, XML, feed structure; the first failure's
// text is the error.
RssCheckOutcome RunRssCheck(const RssCheckRequest& request, HttpProgress& progress) {
    RssCheckOutcome outcome;
    const NetworkSettings& s = request.settings;
    const auto server = ParseServerName(s.rssHost);
    if (!server) {
        outcome.error = "The RSS server name \"" + s.rssHost + "\" in the settings is not valid (setting " +
                        kRssHostKey + ").";
        return outcome;
    }
    const auto path = RssFeedPath(s.rssFeed);
    if (!path) {
        outcome.error = "The RSS feed name \"" + s.rssFeed + "\" in the settings is not valid (setting " +
                        kRssFeedKey + ").";
        return outcome;
    }
    std::string url = SecureUrl(*server, *path);
    // The URL is changed only when the setting allows it and the host is loopback; the same flag
    // then goes to HttpGet in options.
    if (s.plainHttpToLoopback && IsLoopbackHost(server->host)) url.replace(0, 5, "http");

    HttpOptions options;
    // Seconds to milliseconds: 30 gives 30000.
    options.timeoutMs = s.timeoutSeconds * 1000;
    options.maxBytes = kMaxFeedBytes;
    options.plainHttpToLoopback = s.plainHttpToLoopback;
    // progress lets the waiting side see bytes arrive while this call blocks.
    const HttpResult answer = HttpGet(url, options, &progress);
    if (!answer.Ok()) {
        outcome.error = DescribeProblem(answer.problem);
        return outcome;
    }
    const XmlDocument document = ParseXml(answer.body);
    if (!document.ok) {
        outcome.error = Unreadable(server->host, document.error);
        return outcome;
    }
    const FeedReading feed = ReadFeed(document.root);
    if (!feed.ok) {
        outcome.error = Unreadable(server->host, feed.error);
        return outcome;
    }
    outcome.ok = true;
    // No offer for the program is still ok: JudgeOffer then gives the "No newer Version found"
    // status.
    outcome.verdict = JudgeOffer(NewestOffer(feed.items, request.program), request.ownVersion);
    return outcome;
}

std::string RssTimeoutError(const NetworkSettings& settings) {
    NetProblem problem;
    problem.kind = NetFailure::Timeout;
    // Built through the same DescribeProblem as a real timeout, so both read alike.
    problem.host = HostOf(settings.rssHost);
    return DescribeProblem(problem);
}

#pragma once
// How a request meets the wire beyond its headers and body: what the
// transport may add by itself, where it may go, how much of the answer it
// keeps and where the body is written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/http/stream_flow.h"

namespace platform {

// The cap on a JSON answer of a client that sets none of its own: well above
// the largest page a real answer fills, far below what a hostile one could.
inline constexpr std::int64_t kDefaultMaxJsonBodyBytes = 32 * 1024 * 1024;

// Whether a redirect may be followed to `uri` (absolute). Runs on the
// transport's thread: it may only read what it holds. Shared, not copied:
// every request of a client carries its client's rule to the wire.
class RedirectRule {
public:
    using Fn = std::function<bool(const std::string& uri)>;
    RedirectRule() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, RedirectRule> && std::is_invocable_r_v<bool, F&, const std::string&>)
    RedirectRule(F f) {  // NOLINT(google-explicit-constructor)
        Fn fn(std::move(f));
        if (fn) fn_ = std::make_shared<const Fn>(std::move(fn));
    }
    bool operator()(const std::string& uri) const { return (*fn_)(uri); }
    explicit operator bool() const { return fn_ != nullptr; }

private:
    std::shared_ptr<const Fn> fn_;
};

struct WireOptions {
    // Only the caller's headers go out: no Accept, Accept-Encoding or
    // default Content-Type of the transport or of the body kind.
    bool plainHeaders = false;
    // Refuses every URL but https, redirects included.
    bool httpsOnly = false;
    // libcurl's resolve list ("host:port:address"), so a test reaches a named
    // TLS host on loopback. Entries land in the shared name cache: tests only.
    std::vector<std::string> hostMappings;
    // The largest body kept, streamed or written; a longer one fails the
    // request as bodyTooLarge. 0: no cap.
    std::int64_t maxBodyBytes = 0;
    // The cap on an answer read as JSON when maxBodyBytes sets none; 0: none.
    std::int64_t maxJsonBodyBytes = kDefaultMaxJsonBodyBytes;
    // A 2xx body goes to this file: written to a temporary file (0600) beside
    // it, renamed into place on success, removed on failure or cancel.
    std::string downloadPath;
    // Back-pressure and stop for a streamed answer.
    std::shared_ptr<StreamFlow> flow;
    // Each hop of a followed redirect must pass it (empty: no rule of the
    // caller's). Whatever it says, no hop goes from https to plain http, nor
    // to another origin when the request carries a body or a credential; a
    // refused hop fails the request.
    RedirectRule redirectRule;
};

// What the wire reports about the connection that carried an answer.
struct ConnectionInfo {
    std::string httpVersion;  // "1.0", "1.1", "2", "3"; "" when unknown
    int localPort = 0;        // equal for answers that shared a connection
};

}  // namespace platform

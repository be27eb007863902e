#include "devserver/dev_server.h"

#include "devserver/account_api.h"
#include "devserver/auth_api.h"
#include "devserver/crypto.h"
#include "devserver/demo_seed.h"
#include "devserver/events_api.h"
#include "devserver/flags_api.h"
#include "devserver/follows_api.h"
#include "devserver/photos_api.h"
#include "devserver/router.h"
#include "devserver/store.h"
#include "devserver/token_service.h"
#include "devserver/users_api.h"
#include "devserver/waitlist_api.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace quorvane::devserver {
namespace {

constexpr std::size_t kMaxBodyBytes = 1 << 20;

std::string errorCodeFor(int status) {
    switch (status) {
        case 400: return "invalid_request";
        case 404: return "not_found";
        case 405: return "method_not_allowed";
        case 413: return "payload_too_large";
        case 414: return "uri_too_long";
        default: return status >= 500 ? "server_error" : "error";
    }
}

void writeReply(const ApiReply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body.dump(), "application/json");
}

TokenServiceOptions tokenOptions(const DevServerOptions& options) {
    TokenServiceOptions tokens;
    tokens.signingKey = options.signingKey.empty() ? randomBytes(32) : options.signingKey;
    tokens.accessTokenLifetime = options.accessTokenLifetime;
    tokens.refreshTokenLifetime = options.refreshTokenLifetime;
    tokens.clock = options.clock ? options.clock : Clock(systemNow);
    tokens.sessionFile = options.sessionFile;
    return tokens;
}

}  // namespace

struct DevServer::Impl {
    explicit Impl(DevServerOptions opts)
        : options(std::move(opts)),
          tokens(tokenOptions(options)),
          auth(store, tokens, options.passwordHashIterations),
          users(store, options.clock),
          flags(store),
          waitlist(store),
          account(store, tokens, options.passwordHashIterations),
          follows(store),
          photos(store) {
        seedDemoData(store, {options.demoEmail, options.demoPassword, options.passwordHashIterations});
        router.setAuthenticator([this](std::string_view token) -> std::optional<std::string> {
            auto member = tokens.verifyAccessToken(token);
            if (!member || !store.members.contains(*member)) return std::nullopt;
            return member;
        });
        auth.addRoutes(router);
        users.addRoutes(router);
        flags.addRoutes(router);
        events.addRoutes(router);
        waitlist.addRoutes(router);
        account.addRoutes(router);
        follows.addRoutes(router);
        photos.addRoutes(router);
        configureHttp();
    }

    void configureHttp() {
        http.set_payload_max_length(kMaxBodyBytes);
        // Address reuse for a quick restart, but no port sharing: the
        // library's default would let a second server listen on the same
        // port and take half of the requests.
        http.set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            ApiRequest request;
            request.method = req.method;
            request.path = req.path;
            request.query.insert(req.params.begin(), req.params.end());
            if (req.has_header("Authorization")) request.authorization = req.get_header_value("Authorization");
            request.body = req.body;
            writeReply(router.dispatch(request), res);
        };
        const std::string any = ".*";
        http.Get(any, handle);
        http.Post(any, handle);
        http.Put(any, handle);
        http.Patch(any, handle);
        http.Delete(any, handle);
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            writeReply(errorReply(500, "server_error", "Something went wrong on the server."), res);
        });
        // Errors the HTTP layer answers by itself (an oversized body, a
        // request it cannot parse) get the same JSON shape as ours.
        http.set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request&, httplib::Response& res) {
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                writeReply(errorReply(res.status, errorCodeFor(res.status), "The request was not accepted."), res);
                return httplib::Server::HandlerResponse::Handled;
            }));
        if (options.requestLog) {
            http.set_logger([log = options.requestLog](const httplib::Request& req, const httplib::Response& res) {
                log(req.method + " " + req.path + " " + std::to_string(res.status));
            });
        }
    }

    DevServerOptions options;
    Store store;
    TokenService tokens;
    AuthApi auth;
    UsersApi users;
    FlagsApi flags;
    EventsApi events;
    WaitlistApi waitlist;
    AccountApi account;
    FollowsApi follows;
    PhotosApi photos;
    Router router;
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> finished{false};
    int port = 0;
};

DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DevServer::~DevServer() { stop(); }

void DevServer::start() {
    if (impl_->thread.joinable()) return;
    const std::string host = "127.0.0.1";
    if (impl_->options.port == 0) {
        impl_->port = impl_->http.bind_to_any_port(host);
        if (impl_->port <= 0) throw std::runtime_error("cannot bind a free port on " + host);
    } else {
        if (!impl_->http.bind_to_port(host, impl_->options.port)) {
            throw std::runtime_error("cannot bind " + host + ":" + std::to_string(impl_->options.port) +
                                     " (is another server using it?)");
        }
        impl_->port = impl_->options.port;
    }
    impl_->finished = false;
    impl_->thread = std::thread([this] {
        impl_->http.listen_after_bind();
        impl_->finished = true;
    });
    // The HTTP library ignores a stop that comes before its loop runs, so
    // start only returns once the loop is running (or is already over).
    while (!impl_->http.is_running() && !impl_->finished) std::this_thread::yield();
}

void DevServer::stop() {
    if (!impl_ || !impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

int DevServer::port() const { return impl_->port; }

std::string DevServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

}  // namespace quorvane::devserver

#include "devserver/server/dev_server.h"

#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/grpc_server.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/http_listener.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/server_stream.h"
#include "devserver/server/store.h"
#include "devserver/server/stream_slots.h"
#include "devserver/server/token_service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace quorvane::devserver {
namespace {

constexpr std::size_t kMaxStorageBodyBytes = 32 << 20;
// Requests one kept-alive connection serves before the server closes it.
constexpr std::size_t kKeepAliveRequests = 1000;
// Event streams open at once, of every kind: each holds a handler thread
// for its life, so the pool has this many threads more, and one stream
// over is refused.
constexpr int kMaxEventStreams = 16;
// The server's own kind of event stream: one member holds a few at most,
// so that the others still find room.
constexpr StreamSlots::Limits kEventStreamSlots{.perMember = 4, .total = kMaxEventStreams};
// The same for gRPC server streams, each of which holds a thread of the
// gRPC server.
constexpr StreamSlots::Limits kGrpcStreamSlots{.perMember = 4, .total = 32};
// How often an event stream with nothing to send looks whether its client
// is still there.
constexpr std::chrono::milliseconds kEventStreamPoll{50};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The storage listener never takes credentials: a request that carries the
// bearer or a client header is a leak, refused loudly.
bool carriesCredentials(const httplib::Request& req) {
    for (const auto& [name, value] : req.headers) {
        const std::string lower = lowerCase(name);
        if (lower == "authorization" || lower.rfind("x-quorvane", 0) == 0) return true;
    }
    return false;
}

// The value of every declared setting: the one given, else its default.
AreaSettings settingsOf(const std::vector<AreaMaker>& makers, const std::map<std::string, std::string>& given) {
    std::map<std::string, const AreaSetting*> declared;
    AreaSettings settings;
    for (const auto& maker : makers) {
        for (const auto& setting : maker.settings) {
            if (!declared.emplace(setting.flag, &setting).second) {
                throw std::logic_error("two areas declare the setting " + setting.flag);
            }
            settings.set(setting.flag, setting.defaultValue);
        }
    }
    for (const auto& [flag, value] : given) {
        auto it = declared.find(flag);
        if (it == declared.end()) throw std::invalid_argument("no area takes the setting " + flag);
        if (it->second->check) {
            if (std::string error = it->second->check(value); !error.empty())
                throw std::invalid_argument(flag + ": " + error);
        }
        settings.set(flag, value);
    }
    return settings;
}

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
    // A 204 or 304 carries no body at all: a client reading a 304 stops at
    // its headers, and body bytes left behind would garble the next answer
    // on the same connection.
    if (reply.status == 204 || reply.status == 304) return;
    // Text with a type of its own is sent as those bytes (an image).
    for (const auto& [name, value] : reply.headers) {
        if (name == "Content-Type" && value != "application/json" && reply.body.is_string()) {
            res.set_content(reply.body.get_ref<const std::string&>(), value);
            return;
        }
    }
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

// A logged line as one line of plain text: control characters (a newline
// a client encoded in its path) and backslashes written as escapes, so no
// request can forge a line of the console.
std::string printableLogLine(std::string_view line) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

DevServerOptions withPrintableLogs(DevServerOptions options) {
    for (auto* sink : {&options.requestLog, &options.mailbox}) {
        if (*sink) *sink = [inner = std::move(*sink)](const std::string& line) { inner(printableLogLine(line)); };
    }
    return options;
}

}  // namespace

struct DevServer::Impl {
    explicit Impl(DevServerOptions opts)
        : options(withPrintableLogs(std::move(opts))),
          tokens(tokenOptions(options)),
          router(gate),
          storageRouter(gate),
          grpcServices(
              gate,
              [this](bool writes, const std::function<void()>& work) {
                  transaction(writes ? Undo::recorded : Undo::nothing, work);
              },
              options.requestLog, store, options.clock ? options.clock : Clock(systemNow), streams, grpcStreamSlots) {
        tokens.recordChangesIn(store.undoLog());
        AreaContext context{store, tokens, options.clock ? options.clock : Clock(systemNow), options.passwordHashIterations,
                            [this] { return "http://127.0.0.1:" + std::to_string(storagePort.load()); },
                            options.mailbox};
        std::vector<AreaMaker> makers = builtInAreas();
        makers.insert(makers.end(), options.extraAreas.begin(), options.extraAreas.end());
        context.settings = settingsOf(makers, options.settings);
        context.withStore = [this](const std::function<void()>& work) { transaction(Undo::nothing, work); };
        std::set<std::string> names;
        for (const auto& make : makers) {
            areas.push_back(make(context));
            if (options.withoutAreas.count(areas.back()->name())) {
                areas.pop_back();
                continue;
            }
            if (!names.insert(areas.back()->name()).second) {
                throw std::logic_error("two areas are named " + areas.back()->name());
            }
        }
        const SeedOptions seed{options.demoEmail, options.demoPassword, options.passwordHashIterations};
        for (auto& area : areas) area->seed(seed);

        MemberStore& members = store.part<MemberStore>();
        gate.setAuthenticator([this, &members](std::string_view token) -> std::optional<std::string> {
            auto member = tokens.verifyAccessToken(token);
            if (!member || !members.contains(*member)) return std::nullopt;
            return member;
        });
        gate.setAdminCheck([&members](std::string_view id) { return members.isAdmin(id); });
        for (auto& area : areas) area->addRoleResolvers(gate);
        for (auto& area : areas) {
            router.setArea(area->name());
            area->addRoutes(router);
            storageRouter.setArea(area->name());
            area->addStorageRoutes(storageRouter);
            grpcServices.setArea(area->name());
            area->addGrpc(grpcServices);
            for (const auto& header : area->requestHeaders()) readHeaders.insert(lowerCase(header));
            if (auto admission = area->storageAdmission()) storageAdmissions.push_back(std::move(admission));
        }
        if (options.testFaults) addFaultRoutes();
        router.setFaults(&faults);
        storageRouter.setFaults(&faults);
        router.checkPolicies(gate);
        configureHttp();
        configureStorage();
    }

    // The areas go first: their own threads (a stream's writer) may still
    // take the store's lock.
    ~Impl() { areas.clear(); }

    // One request at a time sees the store, from its access check to its
    // answer. A write that throws leaves the store, and the sessions, as it
    // found them: every part and the sessions keep their changes in the
    // store's undo log, so nothing is copied.
    void transaction(Undo undo, const std::function<void()>& work) {
        std::vector<std::function<void()>> after;
        {
            std::lock_guard lock(mutex);
            try {
                if (undo == Undo::nothing) {
                    work();
                } else {
                    store.recordedWrite(work);
                }
            } catch (...) {
                store.takeAfterCommit();
                throw;
            }
            after = store.takeAfterCommit();
        }
        // What the request left for after it (live updates), without the lock.
        for (auto& step : after) step();
    }

    void tuneListener(HttpListener& server) const {
        // Address reuse for a quick restart, but no port sharing: the
        // library's default would let a second server listen on the same
        // port and take half of the requests.
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // Headers and body leave in separate writes; without this the body
        // waits for the client's delayed acknowledgement (about 40 ms).
        server.set_tcp_nodelay(true);
        // An idle kept-alive connection is closed after a second rather than
        // the library's five.
        server.set_keep_alive_timeout(1);
        // The library closes a connection after its fifth request; a client
        // with steady traffic (an upload's request, PUT and finalize) would
        // then pay a new connection, and a wait for a handler thread, every
        // few requests.
        server.set_keep_alive_max_count(kKeepAliveRequests);
        server.setConnectionsPerClient(options.connectionsPerClient);
    }

    void configureHttp() {
        // A full-size photo's enhance preview goes to the API listener.
        http.set_payload_max_length(kMaxBodyBytes);
        tuneListener(http);
        // Answers go uncompressed: the HTTP library compresses with brotli at
        // its slowest setting (about 10 ms for a few kilobytes), which costs
        // every answer far more than loopback saves. The request is the
        // server's own object, handed to us read-only.
        http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
            return httplib::Server::HandlerResponse::Unhandled;
        });
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            ApiRequest request;
            request.method = req.method;
            request.path = req.path;
            request.query.insert(req.params.begin(), req.params.end());
            if (req.has_header("Authorization")) request.authorization = req.get_header_value("Authorization");
            if (req.has_header("Content-Type")) request.headers["content-type"] = req.get_header_value("Content-Type");
            for (const auto& [name, value] : req.headers) {
                std::string lower = lowerCase(name);
                if (readHeaders.count(lower) != 0) request.headers.emplace(std::move(lower), value);
            }
            request.body = req.body;
            ApiReply reply;
            // Outside the store's lock, so slow answers still overlap.
            if (options.latency.count() > 0) std::this_thread::sleep_for(options.latency);
            Router::Resolved route = router.resolve(request.method, request.path);
            faults.waitIfHeld(request.method, route.pattern());
            if (route.outsideLock) {
                request.underLock = [this](Undo undo, const std::function<void()>& work) { transaction(undo, work); };
                reply = router.dispatch(request, std::move(route));
            } else {
                transaction(route.undo, [&] { reply = router.dispatch(request, std::move(route)); });
            }
            // Answered as the store stood, held back after the lock is let go.
            if (request.replyDelay.count() > 0) std::this_thread::sleep_for(request.replyDelay);
            if (reply.events) {
                serveEvents(std::move(reply.events), reply.eventSlots ? *reply.eventSlots : eventStreamSlots,
                            request.memberId, res);
                return;
            }
            if (reply.hangUp) HttpListener::hangUpCurrentRequest();
            writeReply(reply, res);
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
        // Enough handler threads that answers held back by --latency do not
        // queue behind each other, and that open event streams leave some.
        http.setHandlerThreads((options.latency.count() > 0 ? 32 : std::size_t{CPPHTTPLIB_THREAD_POOL_COUNT}) +
                               kMaxEventStreams);
        http.set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request&, httplib::Response& res) {
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                writeReply(errorReply(res.status, errorCodeFor(res.status), "The request was not accepted."), res);
                return httplib::Server::HandlerResponse::Handled;
            }));
        // Logged before the answer goes out (the library's logger runs after),
        // so a client that has its answer finds the request in the log.
        if (options.requestLog || options.bodyTap) {
            http.set_post_routing_handler([log = options.requestLog, tap = options.bodyTap](const httplib::Request& req,
                                                                                             httplib::Response& res) {
                if (log) log(req.method + " " + req.path + " " + std::to_string(res.status));
                if (tap) tap(req.method, req.path, req.body);
            });
        }
    }

    // An event stream an area opened: the answer's body is its events, sent
    // from this handler thread without the store's lock until the stream is
    // over. A client that goes (a failed write, or a socket no longer
    // writable while there is nothing to send) cancels it.
    void serveEvents(std::shared_ptr<SseStream> stream, StreamSlots& kind, const std::string& memberId,
                     httplib::Response& res) {
        StreamSlots::Claim claim = kind.take(memberId);
        if (claim && eventStreamsOpen.fetch_add(1) >= kMaxEventStreams) {
            --eventStreamsOpen;
            claim = {nullptr, StreamSlots::Refusal::allFull};
        }
        if (!claim) {
            stream->cancel();
            writeReply(claim.refusal == StreamSlots::Refusal::memberFull
                           ? errorReply(429, "too_many_streams", "You have too many streams open; close one and try again.")
                           : errorReply(503, "too_many_streams", "Too many streams are open; try again later."),
                       res);
            return;
        }
        streams.add(stream);
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [stream](std::size_t, httplib::DataSink& sink) {
                SseEvent event;
                switch (stream->take(event, kEventStreamPoll)) {
                    case SseStream::Next::message: {
                        const std::string text = event.wire();
                        if (sink.write(text.data(), text.size())) return true;
                        break;
                    }
                    case SseStream::Next::idle:
                        if (sink.is_writable()) return true;
                        break;
                    case SseStream::Next::end: sink.done(); return true;
                }
                stream->cancel();
                return false;
            },
            [this, stream, slot = std::move(claim.slot)](bool) {
                stream->cancel();
                --eventStreamsOpen;
            });
    }

    void configureStorage() {
        storageHttp.set_payload_max_length(kMaxStorageBodyBytes);
        tuneListener(storageHttp);
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            if (carriesCredentials(req)) {
                writeReply(errorReply(400, "credentials_sent", "Storage takes no credentials."), res);
                return;
            }
            ApiRequest request;
            request.method = req.method;
            request.path = req.path;
            request.query.insert(req.params.begin(), req.params.end());
            for (const auto& [name, value] : req.headers) request.headers[lowerCase(name)] = value;
            request.body = req.body;
            // Held until the request is answered.
            std::vector<std::shared_ptr<void>> admitted;
            for (const auto& admit : storageAdmissions) {
                std::optional<ApiReply> refusal;
                admitted.push_back(admit(request, refusal));
                if (refusal) {
                    writeReply(*refusal, res);
                    return;
                }
            }
            ApiReply reply;
            Router::Resolved route = storageRouter.resolve(request.method, request.path);
            transaction(route.undo, [&] { reply = storageRouter.dispatch(request, std::move(route)); });
            if (request.replyDelay.count() > 0) std::this_thread::sleep_for(request.replyDelay);
            // A stored object answers its bytes; everything else is JSON.
            if (auto bytes = reply.headers.size() && reply.body.is_string() ? &reply.body : nullptr) {
                res.status = reply.status;
                std::string type = "application/octet-stream";
                for (const auto& [name, value] : reply.headers) {
                    if (name == "Content-Type") type = value;
                    else res.set_header(name, value);
                }
                res.set_content(bytes->get<std::string>(), type);
                return;
            }
            writeReply(reply, res);
        };
        storageHttp.Get(".*", handle);
        storageHttp.Put(".*", handle);
        storageHttp.Post(".*", handle);
        storageHttp.Delete(".*", handle);
        storageHttp.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            writeReply(errorReply(500, "server_error", "Something went wrong on the server."), res);
        });
        if (options.requestLog) {
            storageHttp.set_post_routing_handler([log = options.requestLog](const httplib::Request& req, httplib::Response& res) {
                log("storage " + req.method + " " + req.path + " " + std::to_string(res.status));
            });
        }
    }

    void startGrpc() {
        if (!options.grpcPort) return;
        const GrpcServerCalls* calls = grpcServerCalls();
        if (!calls) throw std::runtime_error("this program is built without the gRPC server (devserver_grpc)");
        if (!options.grpcTls) options.grpcTls = makeLoopbackTlsMaterial(systemNow());
        grpcServer = calls->start(*options.grpcPort, *options.grpcTls, grpcServices);
        grpcPort = grpcServer ? grpcServer->port() : 0;
        if (!grpcServer) {
            throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(*options.grpcPort) +
                                     " for gRPC (is another server using it?)");
        }
    }

    // POST {"method", "route", "status", "count"}: the next `count` answers
    // of that route (of either listener) get `status`; with "delayMs" in
    // place of "status" they are held that long instead. DELETE clears all.
    void addFaultRoutes() {
        router.setArea("test_faults");
        router.add("POST", "/test/faults", Access::open(), [this](ApiRequest& request) {
            ApiReply error;
            auto body = readJsonObject(request, error);
            if (!body) return error;
            const auto method = body->find("method"), route = body->find("route"), status = body->find("status"),
                       count = body->find("count"), delay = body->find("delayMs"), after = body->find("after");
            if (delay != body->end()) {
                if (method == body->end() || !method->is_string() || route == body->end() || !route->is_string() ||
                    status != body->end() || !delay->is_number_integer() || *delay < 1 || *delay > 60000 ||
                    (count != body->end() && !count->is_number_integer())) {
                    return invalidRequest("method, route, a delayMs of 1 to 60000 and an optional count are needed.");
                }
                const int times = count == body->end() ? 1 : count->get<int>();
                faults.delayNext(method->get<std::string>(), route->get<std::string>(),
                                 std::chrono::milliseconds(delay->get<int>()), times);
                return jsonReply({});
            }
            if (method == body->end() || !method->is_string() || route == body->end() || !route->is_string() ||
                status == body->end() || !status->is_number_integer() || *status < 100 || *status > 599 ||
                (count != body->end() && !count->is_number_integer()) ||
                (after != body->end() && (!after->is_number_integer() || *after < 0))) {
                return invalidRequest(
                    "method, route, a status of 100 to 599, an optional count and an optional after are needed.");
            }
            const int times = count == body->end() ? 1 : count->get<int>();
            // "bodyMatch": {"spaceId": "<id>"} limits the fault to requests
            // whose body holds that text under that key.
            std::optional<FaultPlan::BodyMatch> match;
            if (const auto m = body->find("bodyMatch"); m != body->end()) {
                if (!m->is_object() || m->size() != 1 || !m->begin().value().is_string())
                    return invalidRequest("bodyMatch must name one key and the text it holds.");
                match = FaultPlan::BodyMatch{m->begin().key(), m->begin().value().get<std::string>()};
            }
            faults.failNext(method->get<std::string>(), route->get<std::string>(), status->get<int>(), times,
                            std::move(match), after == body->end() ? 0 : after->get<int>());
            return jsonReply({});
        });
        // POST {"route": prefix} keeps, from then on, every request of the
        // routes whose pattern starts with it; GET lists them in order.
        router.add("POST", "/test/journal", Access::open(), [this](ApiRequest& request) {
            ApiReply error;
            auto body = readJsonObject(request, error);
            if (!body) return error;
            BodyFields fields(*body);
            const std::string prefix = fields.requiredText("route");
            if (!fields.ok()) return fields.refusal();
            faults.journalRoutes(prefix);
            return jsonReply({});
        });
        router.add("GET", "/test/journal", Access::open(), [this](ApiRequest&) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const auto& e : faults.journal()) {
                list.push_back({{"method", e.method},
                                {"route", e.pattern},
                                {"path", e.path},
                                {"body", e.body},
                                {"fault", e.fault ? nlohmann::ordered_json(*e.fault) : nlohmann::ordered_json(nullptr)}});
            }
            return jsonReply({{"requests", list}});
        });
        router.add("DELETE", "/test/faults", Access::open(), [this](ApiRequest&) {
            faults.clear();
            return jsonReply({});
        });
    }

    DevServerOptions options;
    FaultPlan faults;
    Store store;
    TokenService tokens;
    AccessGate gate;
    Router router;
    Router storageRouter;
    OpenStreams streams;
    std::atomic<int> eventStreamsOpen{0};
    StreamSlots eventStreamSlots{kEventStreamSlots};
    StreamSlots grpcStreamSlots{kGrpcStreamSlots};
    GrpcServices grpcServices;
    // The request headers the areas read (lower case).
    std::set<std::string> readHeaders;
    std::vector<std::unique_ptr<Area>> areas;
    std::mutex mutex;
    HttpListener http;
    std::thread thread;
    HttpListener storageHttp;
    std::thread storageThread;
    std::atomic<int> storagePort{0};
    // The areas' looks at storage requests, before the store's lock.
    std::vector<StorageAdmission> storageAdmissions;
    std::atomic<bool> finished{false};
    int port = 0;
    std::unique_ptr<RunningGrpcServer> grpcServer;
    int grpcPort = 0;
};

DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DevServer::~DevServer() { stop(); }

void DevServer::start() {
    if (impl_->thread.joinable()) return;
    impl_->streams.reopen();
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
    const int storage = impl_->options.storagePort == 0
                            ? impl_->storageHttp.bind_to_any_port(host)
                            : (impl_->storageHttp.bind_to_port(host, impl_->options.storagePort) ? impl_->options.storagePort : -1);
    if (storage <= 0) {
        impl_->http.halt();
        throw std::runtime_error("cannot bind " + host + ":" + std::to_string(impl_->options.storagePort) +
                                 " for storage (is another server using it?)");
    }
    impl_->storagePort = storage;
    try {
        impl_->startGrpc();
    } catch (...) {
        impl_->http.halt();
        impl_->storageHttp.halt();
        throw;
    }
    impl_->storageThread = std::thread([this] { impl_->storageHttp.serve(); });
    while (!impl_->storageHttp.is_running()) std::this_thread::yield();
    impl_->finished = false;
    impl_->thread = std::thread([this] {
        impl_->http.serve();
        impl_->finished = true;
    });
    // The HTTP library ignores a stop that comes before its loop runs, so
    // start only returns once the loop is running (or is already over).
    while (!impl_->http.is_running() && !impl_->finished) std::this_thread::yield();
}

void DevServer::stop() {
    if (!impl_) return;
    // Open streams end first: their calls and connections would hold the
    // listeners' threads.
    impl_->streams.cancelAll();
    // Held answers go on, so their threads end too.
    impl_->faults.clear();
    // Shut down within a second.
    impl_->grpcServer.reset();
    if (impl_->storageThread.joinable()) {
        impl_->storageHttp.halt();
        impl_->storageThread.join();
    }
    if (!impl_->thread.joinable()) return;
    impl_->http.halt();
    impl_->thread.join();
}

int DevServer::port() const { return impl_->port; }

int DevServer::grpcPort() const { return impl_->grpcPort; }

int DevServer::storagePort() const { return impl_->storagePort; }

std::string DevServer::grpcRootCertificatePem() const {
    return impl_->options.grpcTls ? impl_->options.grpcTls->caCertificatePem : std::string();
}

std::vector<ServedEntry> DevServer::served() const {
    std::vector<ServedEntry> out;
    for (const auto& route : impl_->router.routes()) {
        out.push_back({route.method, route.pattern, route.area, route.access.describe()});
    }
    for (const auto& route : impl_->storageRouter.routes()) {
        out.push_back({route.method, route.pattern, route.area, route.access.describe()});
    }
    for (const auto& method : impl_->grpcServices.methods()) {
        out.push_back({"gRPC", method.method, method.area, method.access.describe()});
    }
    return out;
}

FaultPlan& DevServer::faults() { return impl_->faults; }

std::string DevServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

}  // namespace quorvane::devserver

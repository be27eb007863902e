#pragma once
// The other side of the realtime streams for tests: a gRPC server on
// loopback over TLS whose every call follows a script (frames, then an end
// status or an open call), in-memory preferences, and a transport to it.
#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "app/services/realtime/realtime_transport.h"
#include "tests/platform/prefs/memory_preferences.h"
#include "platform/async/future.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/app/services/grpc/contract/test_certificate_authority.h"
#include "vorn/v1/realtime.grpc.pb.h"

namespace quorvane::testing {

inline platform::ProviderContainer::Options withOverrides(std::vector<platform::ProviderOverride> overrides) {
    platform::ProviderContainer::Options o;
    o.overrides = std::move(overrides);
    return o;
}

// What one call does: write these frames, then end with `status` or, when
// `stayOpen`, wait until the client goes away.
struct CallScript {
    std::vector<std::string> frames;  // serialized responses
    grpc::StatusCode status = grpc::StatusCode::OK;
    bool stayOpen = true;

    template <class M>
    CallScript& frame(const M& m) {
        frames.push_back(m.SerializeAsString());
        return *this;
    }
    CallScript& end(grpc::StatusCode code) {
        status = code;
        stayOpen = false;
        return *this;
    }
};

struct SeenCall {
    RealtimeRpc rpc;
    std::string authorization;
    std::string cursor;
    bool includeTyping = false;
};

class ScriptedStreams final : public vorn::v1::ChatStreamService::Service,
                              public vorn::v1::NotificationStreamService::Service,
                              public vorn::v1::FeedStreamService::Service {
public:
    // A call without a script of its own stays open without a frame.
    void script(RealtimeRpc rpc, CallScript s) {
        std::lock_guard<std::mutex> lock(m_);
        scripts_[rpc].push_back(std::move(s));
    }
    std::vector<SeenCall> calls() {
        std::lock_guard<std::mutex> lock(m_);
        return seen_;
    }
    std::size_t callsOf(RealtimeRpc rpc) {
        std::size_t n = 0;
        for (const SeenCall& c : calls()) n += c.rpc == rpc;
        return n;
    }
    // Open calls of `rpc` end now with UNAVAILABLE (a dropped connection).
    void kick(RealtimeRpc rpc) {
        std::lock_guard<std::mutex> lock(m_);
        ++kicks_[rpc];
    }
    std::size_t openCalls() {
        std::lock_guard<std::mutex> lock(m_);
        return open_;
    }

    grpc::Status StreamChatEvents(grpc::ServerContext* ctx, const vorn::v1::StreamChatEventsRequest* req,
                                  grpc::ServerWriter<vorn::v1::StreamChatEventsResponse>* w) override {
        return serve(RealtimeRpc::chatEvents, ctx, w, req->cursor(), req->include_typing());
    }
    grpc::Status StreamUnreadCounts(grpc::ServerContext* ctx, const vorn::v1::StreamUnreadCountsRequest*,
                                    grpc::ServerWriter<vorn::v1::StreamUnreadCountsResponse>* w) override {
        return serve(RealtimeRpc::unreadCounts, ctx, w, "", false);
    }
    grpc::Status StreamNotifications(grpc::ServerContext* ctx, const vorn::v1::StreamNotificationsRequest* req,
                                     grpc::ServerWriter<vorn::v1::StreamNotificationsResponse>* w) override {
        return serve(RealtimeRpc::notifications, ctx, w, req->cursor(), false);
    }
    grpc::Status StreamFeedEvents(grpc::ServerContext* ctx, const vorn::v1::StreamFeedEventsRequest* req,
                                  grpc::ServerWriter<vorn::v1::StreamFeedEventsResponse>* w) override {
        return serve(RealtimeRpc::feed, ctx, w, req->cursor(), false);
    }

private:
    template <class Response>
    grpc::Status serve(RealtimeRpc rpc, grpc::ServerContext* ctx, grpc::ServerWriter<Response>* w,
                       const std::string& cursor, bool typing) {
        CallScript s;
        {
            std::lock_guard<std::mutex> lock(m_);
            SeenCall c{rpc, "", cursor, typing};
            auto it = ctx->client_metadata().find("authorization");
            if (it != ctx->client_metadata().end()) c.authorization = std::string(it->second.data(), it->second.size());
            seen_.push_back(c);
            auto& queue = scripts_[rpc];
            if (!queue.empty()) {
                s = std::move(queue.front());
                queue.pop_front();
            }
            ++open_;
        }
        const int kicksAtStart = kicksOf(rpc);
        for (const std::string& bytes : s.frames) {
            Response r;
            r.ParseFromString(bytes);
            w->Write(r);
        }
        // The server's side of an open call: it waits on its own thread
        // until the client cancels or the server shuts down.
        bool kicked = false;
        while (s.stayOpen && !ctx->IsCancelled() && !(kicked = kicksOf(rpc) != kicksAtStart))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            std::lock_guard<std::mutex> lock(m_);
            --open_;
        }
        if (kicked) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "kicked");
        if (s.stayOpen) return grpc::Status::CANCELLED;
        return grpc::Status(s.status, "scripted");
    }

    int kicksOf(RealtimeRpc rpc) {
        std::lock_guard<std::mutex> lock(m_);
        return kicks_[rpc];
    }

    std::mutex m_;
    std::map<RealtimeRpc, int> kicks_;
    std::map<RealtimeRpc, std::deque<CallScript>> scripts_;
    std::vector<SeenCall> seen_;
    std::size_t open_ = 0;
};

// The stream server over TLS from a throw-away authority, and a transport
// that trusts that authority.
struct StreamServer {
    TestCertificateAuthority ca;
    ScriptedStreams streams;
    LoopbackServer server{{static_cast<vorn::v1::ChatStreamService::Service*>(&streams),
                           static_cast<vorn::v1::NotificationStreamService::Service*>(&streams),
                           static_cast<vorn::v1::FeedStreamService::Service*>(&streams)},
                          LoopbackServer::tls(ca)};

    RealtimeConfig config() const { return resolveRealtimeConfig(true, server.tlsOrigin()); }
    std::shared_ptr<RealtimeTransport> transport() const {
        return std::make_shared<GrpcRealtimeTransport>(config(), ca.rootPem());
    }
};

}  // namespace quorvane::testing

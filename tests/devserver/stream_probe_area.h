#pragma once
// An area as a later subsystem would add one, from outside the server's
// core: a gRPC service with a server stream, a REST stream of server-sent
// events, a setting and a request header of its own. Both streams play a
// script (a tick per step, "stream-probe-step-ms" apart) from a thread of
// the area's own, which reads the store under its lock once and writes
// without it; counters tell the tests how many streams opened, closed and
// how many events were accepted.
#include "devserver/server/area.h"
#include "devserver/server/grpc_streams.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"
#include "devserver/server/stream_slots.h"
#include "vorn/v1/realtime.grpc.pb.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::devserver::testing {

inline constexpr const char* kStreamProbeFeed = "vorn.v1.FeedStreamService";

class StreamProbeArea : public Area {
public:
    struct Counters {
        std::atomic<int> opened{0};
        std::atomic<int> closed{0};
        std::atomic<int> written{0};
    };

    explicit StreamProbeArea(AreaContext& context)
        : members_(context.store.part<MemberStore>()),
          withStore_(context.withStore),
          stepMs_(std::stoi(context.settings.value("stream-probe-step-ms", "40"))) {}
    ~StreamProbeArea() override {
        std::lock_guard lock(threadsMutex_);
        for (auto& thread : threads_) thread.join();
    }

    static std::vector<AreaSetting> settings() {
        return {{"stream-probe-step-ms", "QUORVANE_DEVSERVER_STREAM_PROBE_STEP_MS", "40",
                 "MS  milliseconds between the stream probe's events",
                 [](const std::string& value) -> std::string {
                     int ms = -1;
                     auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
                     return error == std::errc() && end == value.data() + value.size() && ms >= 0 && ms <= 1000
                                ? ""
                                : "the step is 0 to 1000 milliseconds";
                 }}};
    }
    std::string name() const override { return "stream_probe"; }
    std::vector<std::string> requestHeaders() const override { return {"Last-Event-ID"}; }

    // GET /stream-probe/events?count&pad&endless&own: "tick" events with ids
    // 1..count (after Last-Event-ID when sent), then "done"; `pad` bytes of
    // padding each; endless ticks until the client goes; with own=1 the
    // stream is of the probe's own kind (one a member, two in all).
    void addRoutes(Router& router) override {
        router.add("GET", "/stream-probe/events", Access::member(), [this](ApiRequest& request) -> ApiReply {
            const int count = std::stoi(request.queryValue("count").value_or("3"));
            const std::size_t pad = std::stoul(request.queryValue("pad").value_or("0"));
            const bool endless = request.queryValue("endless") == std::optional<std::string>("1");
            const bool own = request.queryValue("own") == std::optional<std::string>("1");
            auto after = request.headers.find("last-event-id");
            const int first = after == request.headers.end() ? 1 : std::stoi(after->second) + 1;
            auto stream = std::make_shared<SseStream>(4);
            play(stream, request.memberId, [=](const std::shared_ptr<SseStream>& s, const std::string& member) {
                for (int n = first; endless || n <= count; ++n) {
                    if (n > first && !s->sleepFor(std::chrono::milliseconds(stepMs_))) return;
                    SseEvent tick{"tick", std::to_string(n),
                                  nlohmann::json{{"n", n}, {"member", member}, {"pad", std::string(pad, 'x')}}.dump()};
                    if (!s->write(std::move(tick))) return;
                    ++counters_->written;
                }
                s->write(SseEvent{"done", "", "{}"});
            });
            return eventStreamReply(stream, own ? &ownKind_ : nullptr);
        });
        router.add("GET", "/stream-probe/stats", Access::open(), [this](ApiRequest&) {
            return jsonReply({{"opened", counters_->opened.load()},
                              {"closed", counters_->closed.load()},
                              {"written", counters_->written.load()}});
        });
    }

    // StreamFeedEvents: a snapshot (or "resumed" from the request's cursor),
    // then three postings with cursors "1".."3", a step apart; with the
    // space "endless", postings until the client goes, and with "pad" too,
    // 64 KB of space id each; with the space "own" first, of the probe's own
    // kind of stream, as own=1 above.
    void addGrpc(GrpcServices& services) override {
        services.addService(kStreamProbeFeed, {{"StreamFeedEvents", Access::member()}},
                            [this](const GrpcServices& declared, Store&, const Clock&) {
                                return std::make_shared<FeedService>(*this, declared);
                            });
    }

    const std::shared_ptr<Counters>& counters() const { return counters_; }

private:
    using Feed = vorn::v1::StreamFeedEventsResponse;

    class FeedService final : public vorn::v1::FeedStreamService::Service {
    public:
        FeedService(StreamProbeArea& area, const GrpcServices& services) : area_(area), services_(services) {}

        grpc::Status StreamFeedEvents(grpc::ServerContext* context, const vorn::v1::StreamFeedEventsRequest* request,
                                      grpc::ServerWriter<Feed>* writer) override {
            const std::string method = std::string("/") + kStreamProbeFeed + "/StreamFeedEvents";
            const bool endless = request->space_ids_size() > 0 && request->space_ids(0) == "endless";
            const bool padded = request->space_ids_size() > 1 && request->space_ids(1) == "pad";
            const int after = request->has_cursor() ? std::stoi(request->cursor()) : 0;
            const bool resumed = request->has_cursor();
            const bool own = request->space_ids_size() > 0 && request->space_ids(0) == "own";
            return serveStream<Feed>(
                services_, context, method, {}, writer,
                [&](const GrpcCall& call, const std::shared_ptr<ServerStream<Feed>>& stream) {
                    area_.play(stream, call.memberId,
                               [=, step = area_.stepMs_, counters = area_.counters_](
                                   const std::shared_ptr<ServerStream<Feed>>& s, const std::string& member) {
                                   Feed first;
                                   if (resumed) {
                                       first.mutable_resumed()->set_cursor(std::to_string(after));
                                   } else {
                                       first.mutable_snapshot();
                                   }
                                   first.set_cursor(std::to_string(after));
                                   if (!s->write(first)) return;
                                   for (int n = after + 1; endless || n <= after + 3; ++n) {
                                       if (!s->sleepFor(std::chrono::milliseconds(step))) return;
                                       Feed posting;
                                       posting.set_cursor(std::to_string(n));
                                       auto* created = posting.mutable_postable_created();
                                       created->set_postable_id("probe-" + std::to_string(n));
                                       created->set_owner_id(member);
                                       if (padded) created->set_space_id(std::string(64 * 1024, 'x'));
                                       if (!s->write(std::move(posting))) return;
                                       ++counters->written;
                                   }
                               });
                    return grpc::Status::OK;
                },
                16, own ? &area_.ownKind_ : nullptr);
        }

    private:
        StreamProbeArea& area_;
        const GrpcServices& services_;
    };

    // Runs `script` on a thread of its own with the member's first name, read
    // from the store under its lock; the stream ends when the script does.
    template <class Message, class Script>
    void play(const std::shared_ptr<ServerStream<Message>>& stream, const std::string& memberId, Script script) {
        ++counters_->opened;
        stream->onClose([counters = counters_] { ++counters->closed; });
        std::lock_guard lock(threadsMutex_);
        threads_.emplace_back([this, stream, memberId, script] {
            std::string member;
            withStore_([&] {
                if (auto record = members_.record(memberId)) member = record->value("firstName", "");
            });
            script(stream, member);
            stream->finish();
        });
    }

    MemberStore& members_;
    std::function<void(const std::function<void()>&)> withStore_;
    int stepMs_;
    std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
    StreamSlots ownKind_{{.perMember = 1, .total = 2}};
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

}  // namespace quorvane::devserver::testing

// The cost of an answer streaming into the conversation: 2,000 tokens at
// 200 a second (virtual clock) published through the turn writer into a
// conversation of 500 messages, against the same stream into one of 10, in
// the same run. A publication copies only the answer being written, so the
// long conversation may cost at most 1.5x the short one (medians of runs).
// Prints the figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/providers/user/current_uid_provider.h"
#include "app/services/assistant/ai_service.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "platform/async/stream.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace quorvane;
using namespace std::chrono_literals;

constexpr int kTokens = 2000;
constexpr int kRuns = 7;
constexpr double kMaxRatio = 1.5;

// A service with one long session and a stream the bench feeds.
class BenchAI : public AIService {
public:
    explicit BenchAI(int messages) {
        for (int i = 0; i < messages; ++i)
            history.push_back(Json{{"id", "m" + std::to_string(i)}, {"role", i % 2 ? "assistant" : "user"},
                                   {"content", "A message of an earlier turn about crown margins, number " + std::to_string(i)},
                                   {"createdAt", "2026-03-01T10:00:00Z"}});
    }
    platform::Future<int> submitImageLabels(std::vector<Json>, std::string) override {
        return platform::Future<int>::ready(0);
    }
    platform::Future<std::vector<Json>> getChatSessions() override {
        return platform::Future<std::vector<Json>>::ready({Json{{"id", "s1"}, {"title", "Long"}}});
    }
    // The whole history at once, so the conversation holds every message.
    platform::Future<std::vector<Json>> getChatMessages(std::string, int, int) override {
        return platform::Future<std::vector<Json>>::ready(history);
    }
    platform::Stream<std::string> sendMessageStream(VeskaChatStreamRequest) override {
        feed = std::make_shared<platform::StreamController<std::string>>(platform::StreamController<std::string>::Kind::single);
        return feed->stream();
    }
    std::vector<Json> history;
    std::shared_ptr<platform::StreamController<std::string>> feed;
};

double streamInto(int messages) {
    platform::TestEventLoop loop;
    auto ai = std::make_shared<BenchAI>(messages);
    platform::ProviderContainer::Options options;
    options.overrides.push_back(aiServiceProvider.overrideWithValue(ai));
    options.overrides.push_back(currentUIDAsyncProvider.overrideWithValue("member-1"));
    platform::ProviderContainer container(std::move(options));
    std::size_t seen = 0;
    auto watching = platform::listen(container, veskaChatControllerProvider,
                                     [&](const VeskaChatState*, const VeskaChatState& s) { seen += s.messages.size(); });
    loop.runUntilIdle();
    auto controller = platform::notifier(container, veskaChatControllerProvider);
    auto loading = controller->loadChatHistoryIfNeeded(true);
    loop.runUntilIdle();
    if (controller->current().messages.size() != static_cast<std::size_t>(messages)) {
        std::fprintf(stderr, "history not loaded\n");
        std::exit(2);
    }
    auto turn = controller->sendMessageStreaming("Go on");
    loop.runUntilIdle();
    const auto start = Clock::now();
    for (int i = 0; i < kTokens; ++i) {
        ai->feed->add("tok" + std::to_string(i % 10) + " ");
        loop.advance(5ms);
    }
    ai->feed->close();
    loop.runUntilIdle();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!turn.isReady() || controller->current().messages.back().message.size() < static_cast<std::size_t>(kTokens)) {
        std::fprintf(stderr, "the stream did not finish\n");
        std::exit(2);
    }
    watching.close();
    (void)seen;
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    std::vector<double> shortRuns, longRuns;
    streamInto(10);  // warm up
    for (int run = 0; run < kRuns; ++run) {
        shortRuns.push_back(streamInto(10));
        longRuns.push_back(streamInto(500));
    }
    const double shortMs = median(shortRuns);
    const double longMs = median(longRuns);
    const double ratio = longMs / shortMs;
    std::printf("2000 tokens at 200/s into 10 messages: %.2f ms; into 500 messages: %.2f ms; ratio %.2f (target <= %.1f)\n",
                shortMs, longMs, ratio, kMaxRatio);
    const bool pass = ratio <= kMaxRatio;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

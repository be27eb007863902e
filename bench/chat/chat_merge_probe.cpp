// Merging an open room's four sources: mergeChatMessages of a 50-message
// page, a 250-message live tail, 5,000 older messages and 50 pending sends
// (some ids in two sources, times shuffled across them), next to a bare
// std::sort of the same 5,350 records copied out of the same sources, in
// this run. Target: within 3x (medians of runs). Prints the figures and a
// PASS/FAIL line; exits 1 on a FAIL.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/views/chat/providers/message_order.h"

namespace {

using quorvane::Message;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
constexpr int kRounds = 30;
constexpr double kMaxRatio = 3.0;

double mergeMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double mergeMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Message benchMessage(int i, std::mt19937& random) {
    Message m;
    char id[48];
    std::snprintf(id, sizeof id, "%08x-%04x-4%03x-8%03x-%012x", static_cast<unsigned>(random()), i & 0xffff,
                  i % 0xfff, (i * 7) % 0xfff, static_cast<unsigned>(i));
    m.id = id;
    m.chatId = "bench-room";
    m.creatorId = i % 2 ? "member-a" : "member-b";
    m.message = "Message " + std::to_string(i) + " of the bench room, a line of ordinary chat text.";
    m.messageType = quorvane::MessageType::text;
    // Whole seconds, some shared, so ids break ties.
    m.createdAt = platform::DateTime::fromMicrosecondsSinceEpoch(1767225600000000LL + (i / 2) * 1000000LL, true);
    return m;
}

struct Sources {
    std::vector<Message> page, live, older, pending;
};

Sources makeSources() {
    std::mt19937 random(83);
    const int total = 50 + 250 + 5000 + 50;
    std::vector<Message> all;
    all.reserve(total);
    for (int i = 0; i < total; ++i) all.push_back(benchMessage(i, random));
    // Oldest 5,000 older pages, then the page, the live tail and the sends,
    // each in the order its owner holds it (chronological, pending as sent).
    Sources s;
    s.older.assign(all.begin(), all.begin() + 5000);
    s.page.assign(all.begin() + 5000, all.begin() + 5050);
    s.live.assign(all.begin() + 5050, all.begin() + 5300);
    s.pending.assign(all.begin() + 5300, all.end());
    // Copies of one message in two sources, as a restitch or a delivered
    // send leaves them.
    for (int i = 0; i < 10; ++i) {
        s.pending[static_cast<std::size_t>(i)] = s.live[static_cast<std::size_t>(240 + i)];
        s.pending[static_cast<std::size_t>(i)].status = quorvane::MessageStatus::sending;
        s.older[static_cast<std::size_t>(4990 + i)] = s.page[static_cast<std::size_t>(i)];
    }
    return s;
}

}  // namespace

int main() {
    const Sources s = makeSources();
    std::size_t sink = 0;
    std::vector<double> merged, sorted;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            auto out = quorvane::mergeChatMessages(s.page, s.live, s.older, s.pending);
            sink += out.size();
        }
        merged.push_back(mergeMs(Clock::now() - t0) / kRounds);

        t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            std::vector<Message> all;
            all.reserve(s.page.size() + s.live.size() + s.older.size() + s.pending.size());
            for (const auto* list : {&s.pending, &s.live, &s.older, &s.page}) all.insert(all.end(), list->begin(), list->end());
            std::sort(all.begin(), all.end(), quorvane::messageBefore);
            sink += all.size();
        }
        sorted.push_back(mergeMs(Clock::now() - t0) / kRounds);
    }
    const double m = mergeMedian(merged), b = mergeMedian(sorted);
    const double ratio = m / b;
    std::printf("mergeChatMessages (50 page, 250 live, 5,000 older, 50 pending): %.3f ms\n", m);
    std::printf("std::sort of the 5,350 records (copied): %.3f ms\n", b);
    std::printf("ratio %.2f (target <= %.1f) [%zu]\n", ratio, kMaxRatio, sink % 10);
    std::printf("%s\n", ratio <= kMaxRatio ? "PASS" : "FAIL");
    return ratio <= kMaxRatio ? 0 : 1;
}

// The room list's decoding cost: 500 rooms as GET
// "/chat/chat_rooms/by_user/:uid" answers them and their 500 last messages as
// POST "/chat/messages/batch/last_messages" does, parsed (ordered_json) and
// decoded into Chat and Message records as the chat repository decodes
// them, next to a bare parse of the same bytes in the same run. Target:
// within 2x (medians of runs). Prints the figures and a PASS/FAIL line;
// exits 1 on a FAIL.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace quorvane;

constexpr int kRooms = 500;
constexpr int kRuns = 7;
constexpr int kRounds = 40;
constexpr double kMaxRatio = 2.0;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string hexId(const char* prefix, int i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%08x-0000-4000-8000-%012x", prefix, i, i * 7919);
    return buf;
}

// The two answers as the local backend writes them: rooms of two to four
// members, a name on every third, and one last message each (every fifth an
// image with a caption, read receipts on every other).
std::pair<std::string, std::string> answers() {
    Json rooms = Json::array();
    Json last = Json::object();
    for (int i = 0; i < kRooms; ++i) {
        const std::string id = hexId("c", i);
        Json members = Json::array();
        for (int m = 0; m < 2 + i % 3; ++m) members.push_back(hexId("u", i * 4 + m));
        rooms.push_back(Json{{"id", id},
                             {"roomName", i % 3 == 0 ? Json("Implant planning " + std::to_string(i)) : Json(nullptr)},
                             {"roomType", i % 3 == 0 ? "group" : "oneToOne"},
                             {"adminId", members[0]},
                             {"createdAt", "2026-11-02T09:15:00.000Z"},
                             {"memberUIDs", members}});
        Json message = {{"id", hexId("m", i)},
                        {"chatId", id},
                        {"creatorId", members[i % members.size()]},
                        {"message", i % 5 == 0 ? "" : "Did you see the margins on that crown prep, number " + std::to_string(i) + "?"},
                        {"messageType", i % 5 == 0 ? "image" : "text"},
                        {"createdAt", "2026-12-01T16:40:12.345Z"},
                        {"status", "sent"}};
        if (i % 5 == 0) message["caption"] = "Bitewing after the re-shot";
        if (i % 2 == 0) message["readBy"] = Json::array({members[0]});
        last[id] = message;
    }
    return {rooms.dump(), Json{{"data", last}}.dump()};
}

}  // namespace

int main() {
    const auto [roomsText, lastText] = answers();
    std::vector<double> bare;
    std::vector<double> decoded;
    std::size_t rooms = 0;
    std::size_t messages = 0;
    std::size_t sink = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json a = Json::parse(roomsText);
            Json b = Json::parse(lastText);
            sink += a.size() + b.size();
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json a = Json::parse(roomsText);
            Json b = Json::parse(lastText);
            std::vector<Chat> chats;
            chats.reserve(a.size());
            for (const Json& element : a) chats.push_back(Chat::fromJson(element));
            std::vector<std::pair<std::string, Message>> last;
            last.reserve(kRooms);
            const Json& data = b["data"];
            for (auto it = data.begin(); it != data.end(); ++it) last.emplace_back(it.key(), Message::fromJson(*it));
            rooms = chats.size();
            messages = last.size();
        }
        auto t2 = Clock::now();
        bare.push_back(ms(t1 - t0) / kRounds);
        decoded.push_back(ms(t2 - t1) / kRounds);
    }
    const double ratio = median(decoded) / median(bare);
    std::printf("decode: %zu rooms, %zu last messages, %zu bytes: parse %.3f ms, parse+decode %.3f ms, ratio %.2f "
                "(target <= %.1f)%s\n",
                rooms, messages, roomsText.size() + lastText.size(), median(bare), median(decoded), ratio, kMaxRatio,
                sink == 0 ? " (nothing parsed)" : "");
    const bool ok = ratio <= kMaxRatio && rooms == kRooms && messages == kRooms;
    std::printf("%s: chat decode\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

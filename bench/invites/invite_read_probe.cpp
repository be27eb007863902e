// Reading a member's invitations: 2,000 of them in the backend's mixed key
// style (camelCase aliases, state words, the two flags, metadata), parsed and
// read with the normalising reader, next to a bare nlohmann parse
// (ordered_json) of the same bytes, in this run. Target: within 3x (medians
// of runs). Prints the figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr int kRounds = 20;
constexpr int kInvites = 2000;
constexpr double kMaxRatio = 3.0;

double inviteReadMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double inviteReadMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string invitesText() {
    const char* words[] = {"pending", "accepted", "sent", "expired", "revoked"};
    Json list = Json::array();
    for (int i = 0; i < kInvites; ++i) {
        const std::string n = std::to_string(i);
        list.push_back(Json{{"id", "0b9c6f1e-7d2a-4c51-9e3f-" + std::string(12 - std::min<std::size_t>(12, n.size()), '0') + n},
                            {"email", "colleague" + n + "@example.test"},
                            {"invitingUser", "Ann Lee"},
                            {"invitingUserId", "member-7"},
                            {"accepted", i % 7 == 0},
                            {"declined", i % 11 == 0},
                            {"sentAt", "2026-03-01T10:00:00.000Z"},
                            {"inviteType", "application"},
                            {"contextType", i % 2 == 0 ? "space" : "organization"},
                            {"contextId", "space-" + std::to_string(i % 40)},
                            {"context_name", "Ortho study club"},
                            {"roleOnAccept", "member"},
                            {"metadata", {{"phone", "+1555010" + std::to_string(i % 10)}, {"firstName", "Bo"}}},
                            {"expiresAt", "2026-03-15T10:00:00.000Z"},
                            {"inviteStatus", words[i % 5]},
                            {"expiringSoon", i % 13 == 0},
                            {"isExpired", false}});
    }
    return Json{{"data", std::move(list)}}.dump();
}

}  // namespace

int main() {
    const std::string text = invitesText();
    std::vector<double> bare;
    std::vector<double> read;
    std::size_t count = 0;
    std::size_t sink = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            sink += j["data"].size();
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            std::vector<quorvane::InviteModel> invites;
            invites.reserve(j["data"].size());
            for (const Json& entry : j["data"]) invites.push_back(quorvane::_inviteFromJson(entry));
            count = invites.size();
        }
        auto t2 = Clock::now();
        bare.push_back(inviteReadMs(t1 - t0) / kRounds);
        read.push_back(inviteReadMs(t2 - t1) / kRounds);
    }
    const double ratio = inviteReadMedian(read) / inviteReadMedian(bare);
    std::printf("invites: %zu invitations, %zu bytes: parse %.3f ms, parse+read %.3f ms, ratio %.2f (target <= %.1f)\n",
                count, text.size(), inviteReadMedian(bare), inviteReadMedian(read), ratio, kMaxRatio);
    const bool ok = count == static_cast<std::size_t>(kInvites) && sink > 0 && ratio <= kMaxRatio;
    std::printf("%s read\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

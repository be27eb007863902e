// Decoding the member's spaces: the local backend's own answer to GET
// /spaces (20 spaces with their members inline), one space grown to 5,000
// member entries, parsed and decoded into space records, next to a bare
// nlohmann parse (ordered_json) of the same bytes, in this run. Target:
// within 2x (medians of runs). Prints the figures and a PASS/FAIL line;
// exits 1 on a FAIL.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "app/repositories/space/space_repository.h"
#include "devserver/server/dev_server.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr int kRounds = 40;
constexpr int kMembers = 5000;
constexpr double kMaxRatio = 2.0;
const char* kPassword = "bench-demo-password";

double spacesMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double spacesMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The backend's answer for the demo member, with one space's members grown.
std::string answerText() {
    quorvane::devserver::DevServerOptions options;
    options.port = 0;
    options.demoEmail = "demo@quorvane.test";
    options.demoPassword = kPassword;
    options.signingKey = "a signing key for the benchmark, 32+ bytes";
    options.passwordHashIterations = 1000;
    quorvane::devserver::DevServer server(options);
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    auto signedIn = client.Post("/sso/public/auth/v2", Json{{"email", "demo@quorvane.test"}, {"password", kPassword}}.dump(),
                                "application/json");
    if (!signedIn || signedIn->status != 200) throw std::runtime_error("the local backend refused the sign-in");
    const std::string bearer = Json::parse(signedIn->body).value("access_token", "");
    auto page = client.Get("/spaces?limit=20&offset=0&includePhoto=true&includeMembers=true&sortBy=updated_at&sortOrder=desc",
                           httplib::Headers{{"Authorization", "Bearer " + bearer}});
    if (!page || page->status != 200) throw std::runtime_error("the local backend refused the spaces");
    Json body = Json::parse(page->body);
    Json& members = body["data"][0]["members"];
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(Json{{"userId", "member-" + std::to_string(i)},
                               {"role", i % 50 == 0 ? "admin" : "member"},
                               {"joinedAt", "2025-09-01T12:00:00Z"},
                               {"invitedBy", i % 3 == 0 ? Json("member-0") : Json(nullptr)},
                               {"invitedAt", nullptr},
                               {"isActive", true}});
    }
    server.stop();
    return body.dump();
}

}  // namespace

int main() {
    const std::string text = answerText();
    std::vector<double> bare;
    std::vector<double> decoded;
    std::size_t spaces = 0;
    std::size_t largest = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            spaces += j.is_object() ? 0 : 1;
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            auto list = quorvane::SpaceRepositoryImpl::decodeSpaceList(&j, "bench");
            spaces = list.size();
            largest = list.empty() ? 0 : list.front().members.size();
        }
        auto t2 = Clock::now();
        bare.push_back(spacesMs(t1 - t0) / kRounds);
        decoded.push_back(spacesMs(t2 - t1) / kRounds);
    }
    const double ratio = spacesMedian(decoded) / spacesMedian(bare);
    std::printf("spaces: %zu spaces, %zu members in the largest, %zu bytes: parse %.3f ms, parse+decode %.3f ms, "
                "ratio %.2f (target <= %.1f)\n",
                spaces, largest, text.size(), spacesMedian(bare), spacesMedian(decoded), ratio, kMaxRatio);
    const bool ok = spaces == 20 && largest >= kMembers && ratio <= kMaxRatio;
    std::printf("%s decode\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

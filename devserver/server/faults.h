#pragma once
// Faults a test asks for: the next N answers of a route (method and pattern,
// "POST /photos/upload/:id/finalize") get a status instead of the handler's
// answer, or are held back for a while (a late answer). Only for tests: the server takes them through DevServer::faults()
// or, started with --test-faults, through POST /test/faults.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quorvane::devserver {

class FaultPlan {
public:
    // A body key and the text it must hold for a fault to apply.
    using BodyMatch = std::pair<std::string, std::string>;
    // `count` further answers of the route get `status`; 0 clears the route.
    // With `bodyMatch`, only requests whose JSON body holds that text under
    // that key count (POST /cases for one space id).
    void failNext(const std::string& method, const std::string& pattern, int status, int count,
                  std::optional<BodyMatch> bodyMatch = std::nullopt);
    // `count` further answers of the route leave `delay` late; the handler
    // still answers them as the store stands when they arrive, and a faulted
    // answer is held as well. 0 clears.
    void delayNext(const std::string& method, const std::string& pattern, std::chrono::milliseconds delay, int count);
    void clear();
    // The status for this answer of the route, counting it; none when no
    // fault is left for it.
    std::optional<int> take(const std::string& method, const std::string& pattern, const std::string& body = {});
    // The hold for this answer of the route, counting it.
    std::optional<std::chrono::milliseconds> takeDelay(const std::string& method, const std::string& pattern);
    // How many answers of the route are still to be held (a test waits for
    // its request to have reached the server).
    int delaysLeft(const std::string& method, const std::string& pattern);

private:
    struct Fault {
        int status = 0;
        int left = 0;
        std::optional<BodyMatch> bodyMatch;
    };
    std::mutex mutex_;
    struct Hold {
        std::chrono::milliseconds delay{0};
        int left = 0;
    };
    std::map<std::pair<std::string, std::string>, Fault> faults_;
    std::map<std::pair<std::string, std::string>, Hold> holds_;
};

}  // namespace quorvane::devserver

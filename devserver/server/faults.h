#pragma once
// Faults a test asks for: the next N answers of a route (method and pattern,
// "POST /photos/upload/:id/finalize") get a status instead of the handler's
// answer. Only for tests: the server takes them through DevServer::faults()
// or, started with --test-faults, through POST /test/faults.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quorvane::devserver {

class FaultPlan {
public:
    // `count` further answers of the route get `status`; 0 clears the route.
    void failNext(const std::string& method, const std::string& pattern, int status, int count);
    void clear();
    // The status for this answer of the route, counting it; none when no
    // fault is left for it.
    std::optional<int> take(const std::string& method, const std::string& pattern);

private:
    struct Fault {
        int status = 0;
        int left = 0;
    };
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Fault> faults_;
};

}  // namespace quorvane::devserver

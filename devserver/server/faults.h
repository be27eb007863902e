#pragma once
// Faults a test asks for: the next N answers of a route (method and pattern,
// "POST /photos/upload/:id/finalize") get a status instead of the handler's
// answer, or are held back for a while (a late answer). Only for tests: the server takes them through DevServer::faults()
// or, started with --test-faults, through POST /test/faults.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::devserver {

class FaultPlan {
public:
    // A body key and the text it must hold for a fault to apply.
    using BodyMatch = std::pair<std::string, std::string>;
    // `count` further answers of the route get `status`; 0 clears the route.
    // With `bodyMatch`, only requests whose JSON body holds that text under
    // that key count (POST /cases for one space id).
    // With `after`, that many answers of the route pass first: the third of
    // a run of writes fails with after 2.
    void failNext(const std::string& method, const std::string& pattern, int status, int count,
                  std::optional<BodyMatch> bodyMatch = std::nullopt, int after = 0);
    // `count` further answers of the route leave `delay` late; the handler
    // still answers them as the store stands when they arrive, and a faulted
    // answer is held as well. 0 clears.
    void delayNext(const std::string& method, const std::string& pattern, std::chrono::milliseconds delay, int count);
    // The next answer of the route waits before its handler runs, outside
    // the store's lock, until release() (at most a minute): a request the
    // server has received but not yet acted on.
    void holdNext(const std::string& method, const std::string& pattern);
    // Lets the route's held answer go on (or drops a hold not yet reached).
    void release(const std::string& method, const std::string& pattern);
    // Whether an answer of the route is waiting in its hold.
    bool holding(const std::string& method, const std::string& pattern);
    // The server's side: waits while the route has a hold for this answer.
    void waitIfHeld(const std::string& method, const std::string& pattern);
    // One request the journal kept: what reached a route past its access
    // check, with the fault it was given, if any.
    struct JournalEntry {
        std::string method;
        std::string pattern;
        std::string path;
        std::string body;
        std::optional<int> fault;
    };
    // From now on, keeps every request of a route whose pattern starts with
    // `prefix`, in the order they arrive (any method).
    void journalRoutes(const std::string& prefix);
    // The server's side: keeps the request when its route is journalled.
    void note(const std::string& method, const std::string& pattern, const std::string& path, const std::string& body,
              std::optional<int> fault);
    std::vector<JournalEntry> journal();
    // Clears every fault and the journal, and lets held answers go on.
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
        int skip = 0;
    };
    std::vector<std::string> journalled_;
    std::vector<JournalEntry> journal_;
    std::mutex mutex_;
    struct Hold {
        std::chrono::milliseconds delay{0};
        int left = 0;
    };
    std::map<std::pair<std::string, std::string>, Fault> faults_;
    std::map<std::pair<std::string, std::string>, Hold> holds_;
    struct Gate {
        bool reached = false;
        bool open = false;
    };
    std::map<std::pair<std::string, std::string>, Gate> gates_;
    std::condition_variable gateChanged_;
};

}  // namespace quorvane::devserver

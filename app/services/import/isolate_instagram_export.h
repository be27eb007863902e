#pragma once
// An open Instagram download on a worker thread of its own: the archive is
// opened, parsed and read there, and everything crosses to the UI loop as
// messages (a read's bytes are moved, never copied). A worker that dies
// turns into a message too; it never ends the process.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/services/import/instagram_export.h"

namespace quorvane {

// What a failed read says once the worker has stopped.
inline constexpr const char* kInstagramWorkerStopped = "Instagram import worker stopped";

struct InstagramWorkerReady {
    std::vector<InstagramExportPost> posts;
    InstagramMediaFor mediaFor;
};
struct InstagramWorkerFailed {
    InstagramExportProblem problem = InstagramExportProblem::unreadable;
};
struct InstagramReadRequest {
    std::int64_t id = 0;
    std::string path;
};
struct InstagramReadResult {
    std::int64_t id = 0;
    std::optional<InstagramBytes> bytes;
};
struct InstagramShutdown {};

using InstagramWorkerReply = std::variant<InstagramWorkerReady, InstagramWorkerFailed, InstagramReadResult>;
using InstagramWorkerRequest = std::variant<InstagramReadRequest, InstagramShutdown>;

// The two ports between one handle and its worker. The worker side waits for
// requests and posts replies; the UI side hears replies and the exit notice
// on its loop, until it closes them.
class InstagramWorkerChannel {
public:
    explicit InstagramWorkerChannel(std::shared_ptr<platform::EventLoop::ThreadLink> link) : link_(std::move(link)) {}

    // Worker side. The next request; none once `stop` is asked for and
    // nothing is queued.
    std::optional<InstagramWorkerRequest> next(std::stop_token stop);
    void reply(InstagramWorkerReply reply);
    // The thread's last act: the exit notice, with the error that escaped.
    void exited(std::exception_ptr error);

    // UI side. False (nothing sent) once the worker has exited.
    bool send(InstagramWorkerRequest request);
    void listen(std::function<void(InstagramWorkerReply)> onReply, std::function<void(std::exception_ptr)> onExit);
    void closePorts();

private:
    struct Ports {
        bool closed = false;
        std::function<void(InstagramWorkerReply)> onReply;
        std::function<void(std::exception_ptr)> onExit;
    };
    std::shared_ptr<platform::EventLoop::ThreadLink> link_;
    std::shared_ptr<Ports> ports_ = std::make_shared<Ports>();
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<InstagramWorkerRequest> queue_;
    bool exited_ = false;
    // Answers the loop is waiting for (the ready message, then one per read).
    int owed_ = 1;
};

// The body a worker runs; the real one opens `paths` and serves reads.
using InstagramWorkerBody =
    std::function<void(InstagramWorkerChannel&, const std::vector<std::string>& paths, std::stop_token stop)>;
void instagramWorkerMain(InstagramWorkerChannel& channel, const std::vector<std::string>& paths,
                         std::stop_token stop);

class IsolateInstagramExport : public InstagramExport,
                               public std::enable_shared_from_this<IsolateInstagramExport> {
public:
    // Throws InstagramExportException (through the future).
    static platform::Future<std::shared_ptr<IsolateInstagramExport>> open(std::vector<std::string> paths,
                                                                          InstagramWorkerBody body = instagramWorkerMain);
    ~IsolateInstagramExport() override;

    const std::vector<InstagramExportPost>& posts() const override { return posts_; }
    const InstagramMediaFor& mediaFor() const override { return mediaFor_; }
    // Nothing once closed; fails with kInstagramWorkerStopped once the worker died.
    platform::Future<std::optional<InstagramBytes>> read(const std::string& name) override;
    // Shutdown, stop, and the thread joined off the loop; a second call does nothing.
    void close() override;
    bool isClosed() const { return closed_; }

private:
    IsolateInstagramExport() = default;
    void onReply(InstagramWorkerReply reply);
    void onExit();
    void releaseWorker();

    std::shared_ptr<InstagramWorkerChannel> channel_;
    std::jthread worker_;
    std::shared_future<void> workerDone_;
    std::vector<InstagramExportPost> posts_;
    InstagramMediaFor mediaFor_;
    std::optional<platform::Promise<std::optional<InstagramWorkerReply>>> ready_;
    std::unordered_map<std::int64_t, platform::Promise<std::optional<InstagramBytes>>> pending_;
    std::int64_t nextId_ = 0;
    bool closed_ = false;
    bool dead_ = false;
};

// The member's picked files, in order: an open export, or the problem.
platform::Future<std::shared_ptr<IsolateInstagramExport>> openInstagramExport(std::vector<std::string> paths);

}  // namespace quorvane

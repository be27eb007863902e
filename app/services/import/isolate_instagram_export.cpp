#include "app/services/import/isolate_instagram_export.h"

#include <chrono>

namespace quorvane {

std::optional<InstagramWorkerRequest> InstagramWorkerChannel::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, stop, [this] { return !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    InstagramWorkerRequest r = std::move(queue_.front());
    queue_.pop_front();
    return r;
}

void InstagramWorkerChannel::reply(InstagramWorkerReply reply) {
    {
        std::lock_guard lock(mutex_);
        if (owed_ > 0) --owed_;
    }
    link_->post([ports = ports_, reply = std::move(reply)]() mutable {
        if (!ports->closed && ports->onReply) ports->onReply(std::move(reply));
    });
    link_->endWork();
}

void InstagramWorkerChannel::exited(std::exception_ptr error) {
    int owed = 0;
    {
        std::lock_guard lock(mutex_);
        exited_ = true;
        owed = owed_;
        owed_ = 0;
        queue_.clear();
    }
    link_->post([ports = ports_, error] {
        if (!ports->closed && ports->onExit) ports->onExit(error);
    });
    for (int i = 0; i < owed; ++i) link_->endWork();
}

bool InstagramWorkerChannel::send(InstagramWorkerRequest request) {
    std::lock_guard lock(mutex_);
    if (exited_) return false;
    if (std::holds_alternative<InstagramReadRequest>(request)) {
        ++owed_;
        platform::EventLoop::current().beginExternalWork();
    }
    queue_.push_back(std::move(request));
    wake_.notify_all();
    return true;
}

void InstagramWorkerChannel::listen(std::function<void(InstagramWorkerReply)> onReply,
                                    std::function<void(std::exception_ptr)> onExit) {
    ports_->onReply = std::move(onReply);
    ports_->onExit = std::move(onExit);
}

void InstagramWorkerChannel::closePorts() {
    ports_->closed = true;
    ports_->onReply = nullptr;
    ports_->onExit = nullptr;
}

void instagramWorkerMain(InstagramWorkerChannel& channel, const std::vector<std::string>& paths,
                         std::stop_token stop) {
    std::unique_ptr<InstagramExportLibrary> library;
    try {
        library = openInstagramExportFromPathsSync(paths);
    } catch (const InstagramExportException& e) {
        channel.reply(InstagramWorkerFailed{e.problem});
        return;
    } catch (...) {
        channel.reply(InstagramWorkerFailed{InstagramExportProblem::unreadable});
        return;
    }
    channel.reply(InstagramWorkerReady{library->takePosts(), library->takeMediaFor()});
    while (auto request = channel.next(stop)) {
        if (std::holds_alternative<InstagramShutdown>(*request)) break;
        auto& read = std::get<InstagramReadRequest>(*request);
        std::optional<InstagramBytes> bytes;
        try {
            bytes = library->readEntry(read.path, stop);
        } catch (...) {
            bytes.reset();
        }
        channel.reply(InstagramReadResult{read.id, std::move(bytes)});
    }
    library->close();
}

platform::Future<std::shared_ptr<IsolateInstagramExport>> IsolateInstagramExport::open(std::vector<std::string> paths,
                                                                                       InstagramWorkerBody body) {
    if (paths.empty()) throw InstagramExportException(InstagramExportProblem::notInstagramExport);
    platform::EventLoop& loop = platform::EventLoop::current();
    std::shared_ptr<IsolateInstagramExport> handle(new IsolateInstagramExport());
    handle->channel_ = std::make_shared<InstagramWorkerChannel>(loop.threadLink());
    handle->ready_.emplace(loop);
    std::weak_ptr<IsolateInstagramExport> weak = handle;
    handle->channel_->listen(
        [weak](InstagramWorkerReply reply) {
            if (auto h = weak.lock()) h->onReply(std::move(reply));
        },
        [weak](std::exception_ptr) {
            if (auto h = weak.lock()) h->onExit();
        });
    auto done = std::make_shared<std::promise<void>>();
    handle->workerDone_ = done->get_future().share();
    loop.beginExternalWork();
    try {
        handle->worker_ = std::jthread(
            [channel = handle->channel_, paths, body = std::move(body), done](std::stop_token stop) {
                std::exception_ptr error;
                try {
                    body(*channel, paths, stop);
                } catch (...) {
                    error = std::current_exception();
                }
                channel->exited(error);
                done->set_value();
            });
    } catch (...) {
        loop.endExternalWork();
        handle->channel_->closePorts();
        handle->closed_ = true;
        throw InstagramExportException(InstagramExportProblem::unreadable);
    }
    auto waiting = handle->ready_->future();
    std::optional<InstagramWorkerReply> first = co_await std::move(waiting);
    handle->ready_.reset();
    if (first && std::holds_alternative<InstagramWorkerReady>(*first)) {
        auto& ready = std::get<InstagramWorkerReady>(*first);
        handle->posts_ = std::move(ready.posts);
        handle->mediaFor_ = std::move(ready.mediaFor);
        co_return handle;
    }
    handle->close();
    if (first && std::holds_alternative<InstagramWorkerFailed>(*first))
        throw InstagramExportException(std::get<InstagramWorkerFailed>(*first).problem);
    throw InstagramExportException(InstagramExportProblem::unreadable);
}

IsolateInstagramExport::~IsolateInstagramExport() { close(); }

void IsolateInstagramExport::onReply(InstagramWorkerReply reply) {
    if (ready_ && !ready_->isCompleted()) {
        ready_->setValue(std::move(reply));
        return;
    }
    auto* result = std::get_if<InstagramReadResult>(&reply);
    if (!result) return;
    auto it = pending_.find(result->id);
    if (it == pending_.end()) return;
    auto promise = std::move(it->second);
    pending_.erase(it);
    promise.setValue(std::move(result->bytes));
}

void IsolateInstagramExport::onExit() {
    if (dead_) return;
    dead_ = true;
    if (ready_ && !ready_->isCompleted()) ready_->setValue(std::nullopt);
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, promise] : pending) promise.setException(std::runtime_error(kInstagramWorkerStopped));
    channel_->closePorts();
}

platform::Future<std::optional<InstagramBytes>> IsolateInstagramExport::read(const std::string& name) {
    using Result = platform::Future<std::optional<InstagramBytes>>;
    if (closed_) return Result::ready(std::nullopt);
    if (dead_) return Result::failed(std::make_exception_ptr(std::runtime_error(kInstagramWorkerStopped)));
    const std::int64_t id = nextId_++;
    platform::Promise<std::optional<InstagramBytes>> promise;
    auto future = promise.future();
    if (!channel_->send(InstagramReadRequest{id, name})) {
        // The worker has gone; its exit notice is on its way.
        promise.setException(std::runtime_error(kInstagramWorkerStopped));
        return future;
    }
    pending_.emplace(id, std::move(promise));
    return future;
}

void IsolateInstagramExport::close() {
    if (closed_) return;
    closed_ = true;
    if (channel_) {
        channel_->send(InstagramShutdown{});
        channel_->closePorts();
    }
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, promise] : pending) promise.setValue(std::nullopt);
    if (ready_ && !ready_->isCompleted()) ready_->setValue(std::nullopt);
    releaseWorker();
}

void IsolateInstagramExport::releaseWorker() {
    if (!worker_.joinable()) return;
    worker_.request_stop();
    // Joined off the loop: a worker still inside a read is given two
    // seconds to see the stop, then left to end on its own.
    std::thread([worker = std::move(worker_), done = workerDone_]() mutable {
        if (done.valid() && done.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
            worker.join();
        else
            worker.detach();
    }).detach();
}

platform::Future<std::shared_ptr<IsolateInstagramExport>> openInstagramExport(std::vector<std::string> paths) {
    if (paths.empty())
        return platform::Future<std::shared_ptr<IsolateInstagramExport>>::failed(
            std::make_exception_ptr(InstagramExportException(InstagramExportProblem::notInstagramExport)));
    return IsolateInstagramExport::open(std::move(paths));
}

}  // namespace quorvane

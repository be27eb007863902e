#include "platform/sentry/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/async/event_loop.h"
#include "platform/http/curl_setup.h"

namespace platform::sentry {
namespace {

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

void finishExternal(EventLoop* loop) {
    if (!loop) return;
    loop->postFromThread([] {});
    loop->endExternalWork();
}

}  // namespace

HttpTransport::HttpTransport(Dsn dsn, std::string clientName)
    : dsn_(std::move(dsn)), url_(dsn_.envelopeUrl()), auth_(dsn_.authHeader(clientName)), userAgent_(clientName) {
    setUpCurl();
    thread_ = std::thread([this] { run(); });
}

HttpTransport::~HttpTransport() { close(); }

void HttpTransport::send(Envelope envelope) {
    EventLoop* loop = EventLoop::currentOrNull();
    std::optional<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) return;
        if (loop) loop->beginExternalWork();
        queue_.push_back(Item{std::move(envelope), loop});
        if (queue_.size() > kMaxQueued) {
            dropped = std::move(queue_.front());
            queue_.pop_front();
        }
    }
    if (dropped) finishExternal(dropped->loop);
    cv_.notify_one();
}

void HttpTransport::sendNow(const Envelope& envelope, std::chrono::milliseconds timeout) {
    post(envelope, static_cast<long>(timeout.count()));
}

bool HttpTransport::flush(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idleCv_.wait_for(lock, timeout, [this] { return queue_.empty() && !busy_; });
}

void HttpTransport::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_ && !thread_.joinable()) return;
        closing_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void HttpTransport::run() {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;  // closing with nothing left
            item = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        post(item.envelope, 30000);
        finishExternal(item.loop);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        idleCv_.notify_all();
    }
}

bool HttpTransport::post(const Envelope& envelope, long timeoutMs) const {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
    headers = curl_slist_append(headers, ("X-Sentry-Auth: " + auth_).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discardBody);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace platform::sentry

#pragma once
// Remembers the last ETag and body of each distinct poll, sends the ETag
// back as "If-None-Match" and turns a 304 into the remembered 200 answer.
// One cache for the whole process, shared by every REST client.
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/http/interceptor.h"

namespace quorvane {

class PollEtagInterceptor : public platform::Interceptor {
public:
    static constexpr std::size_t capacity = 200;

    static const std::shared_ptr<PollEtagInterceptor>& instance();

    platform::Future<platform::RequestStep> onRequest(platform::RequestOptions options) override;
    platform::Future<platform::ResponseStep> onResponse(platform::Response response) override;
    bool passRequest(platform::RequestOptions& options) override;
    bool passResponse(platform::Response& response) override;

    static bool isPollRoute(std::string_view method, std::string_view path);
    // Method, full URI, hash of the authorization value and body, joined by
    // spaces; none when the body cannot be encoded as JSON.
    static std::optional<std::string> keyFor(const platform::RequestOptions& options);

    // Empties the cache (every client's cancelAllRequests does).
    void clear();
    std::size_t size() const { return order_.size(); }
    bool contains(const std::string& key) const { return index_.count(key) > 0; }

    PollEtagInterceptor() = default;

private:
    struct Held {
        std::string etag;
        std::string body;  // JSON text
        enum class Kind { none, json, text } kind = Kind::json;
        platform::ResponseData decode() const;
    };
    using Order = std::list<std::pair<std::string, Held>>;

    // The ETag and validity rule of a poll's request.
    void prepare(platform::RequestOptions& options);
    // Keeps a 200 answer's body under its ETag, or forgets the poll's entry.
    void remember(const std::string& key, const platform::Response& response);
    void store(const std::string& key, Held held);
    std::optional<Held> take(const std::string& key);
    void erase(const std::string& key);

    Order order_;  // oldest first
    std::unordered_map<std::string, Order::iterator> index_;
};

}  // namespace quorvane

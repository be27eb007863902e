#pragma once
// Image load failures sent to error reporting once per distinct failure,
// at most 500 kept; a 404 or 410 is never sent. No signed address reaches
// a key or a log line: its query is cut off first.
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/state/provider_types.h"

namespace quorvane {

// The URL without its query and fragment.
std::string urlWithoutQuery(const std::string& url);
// The HTTP status a failed image load carries; 0 when none.
int imageLoadStatus(const std::exception_ptr& error);

class ImageFailureReports {
public:
    static constexpr std::size_t kMaxKeys = 500;
    using Sink = std::function<void(std::exception_ptr error, const std::string& key)>;

    // True when the failure was sent. The detail of a "url" failure is
    // stored without its query.
    bool report(const std::exception_ptr& error, const std::string& detail, const std::string& kind);

    std::size_t size() const { return order_.size(); }
    bool contains(const std::string& key) const { return keys_.count(key) > 0; }
    // Where reports go; SentryService when none.
    void setSink(Sink sink) { sink_ = std::move(sink); }

    static std::string keyFor(const std::exception_ptr& error, const std::string& detail, const std::string& kind);

private:
    std::list<std::string> order_;
    std::unordered_set<std::string> keys_;
    Sink sink_;
};

// The container's record (kept): a fresh container has a fresh one.
extern const platform::Provider<std::shared_ptr<ImageFailureReports>> imageFailureReportsProvider;
// That of `container`; a view outside any container reports through a
// record of its own.
std::shared_ptr<ImageFailureReports> imageFailureReportsOf(platform::ProviderContainer* container);

}  // namespace quorvane

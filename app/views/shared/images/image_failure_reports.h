#pragma once
// Image load failures sent to error reporting once per distinct failure,
// at most 500 kept; a 404 or 410 is never sent. No signed address reaches
// a key or a log line: its query is cut off first.
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <string>
#include <unordered_set>

namespace quorvane {

// The URL without its query and fragment.
std::string urlWithoutQuery(const std::string& url);
// The HTTP status a failed image load carries; 0 when none.
int imageLoadStatus(const std::exception_ptr& error);

class ImageFailureReports {
public:
    static constexpr std::size_t kMaxKeys = 500;
    using Sink = std::function<void(std::exception_ptr error, const std::string& key)>;

    // The process's record; reports go to SentryService.
    static ImageFailureReports& shared();

    // True when the failure was sent. The detail of a "url" failure is
    // stored without its query.
    bool report(const std::exception_ptr& error, const std::string& detail, const std::string& kind);

    std::size_t size() const { return order_.size(); }
    bool contains(const std::string& key) const { return keys_.count(key) > 0; }
    // Tests: where reports go, and a fresh record.
    void setSink(Sink sink) { sink_ = std::move(sink); }
    void resetForTest();

    static std::string keyFor(const std::exception_ptr& error, const std::string& detail, const std::string& kind);

private:
    std::list<std::string> order_;
    std::unordered_set<std::string> keys_;
    Sink sink_;
};

}  // namespace quorvane

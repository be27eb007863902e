#include "devserver/server/server_stream.h"


namespace quorvane::devserver {
namespace {

// A field's value ends at the first line break: what follows would be read
// as another field.
std::string oneSseLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string SseEvent::wire() const {
    if (!rawText.empty()) return rawText;
    std::string out;
    if (!event.empty()) out += "event: " + oneSseLine(event) + "\n";
    if (!id.empty()) out += "id: " + oneSseLine(id) + "\n";
    if (retryMs) out += "retry: " + std::to_string(*retryMs) + "\n";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = data.find_first_of("\r\n", start);
        out += "data: " + data.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
        if (end == std::string::npos) break;
        start = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    out += "\n";
    return out;
}

void OpenStreams::add(const std::shared_ptr<StreamControl>& stream) {
    bool stopped = false;
    {
        std::lock_guard lock(mutex_);
        stopped = stopped_;
        if (!stopped) {
            std::erase_if(streams_, [](const std::weak_ptr<StreamControl>& s) {
                auto live = s.lock();
                return !live || live->over();
            });
            streams_.push_back(stream);
        }
    }
    if (stopped) stream->cancel();
}

void OpenStreams::cancelAll() {
    std::vector<std::weak_ptr<StreamControl>> streams;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        streams.swap(streams_);
    }
    for (auto& weak : streams) {
        if (auto stream = weak.lock()) stream->cancel();
    }
}

void OpenStreams::reopen() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
}

}  // namespace quorvane::devserver

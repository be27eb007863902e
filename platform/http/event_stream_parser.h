#pragma once
// The text/event-stream framing: lines end in CRLF, LF or CR; "data:" lines
// of one event are joined with newlines; "event:", "id:" and "retry:" set
// the event's type, the last event id and the reconnection delay; lines
// starting with ":" are comments; a blank line dispatches the event. Input
// may be split anywhere, a CRLF across two chunks included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ServerSentEvent {
    std::string type = "message";
    std::string data;
    std::string lastEventId;
    bool operator==(const ServerSentEvent&) const = default;
};

class EventStreamParser {
public:
    // Parses `chunk`, appending every event it completes to `out`.
    void feed(std::string_view chunk, std::vector<ServerSentEvent>& out);

    // Bytes held for an event or a line not yet complete.
    std::size_t pendingBytes() const { return line_.size() + data_.size() + type_.size(); }
    // The last "retry:" value in milliseconds.
    std::optional<std::int64_t> retryMs() const { return retryMs_; }
    const std::string& lastEventId() const { return lastEventId_; }

private:
    void line(std::string_view text, std::vector<ServerSentEvent>& out);
    void field(std::string_view name, std::string_view value);

    std::string line_;          // a line split over chunks
    bool skipLf_ = false;       // the last chunk ended in CR
    bool started_ = false;      // a byte-order mark is dropped only at the start
    std::string data_;
    bool hasData_ = false;
    std::string type_;
    std::string lastEventId_;
    std::optional<std::int64_t> retryMs_;
};

}  // namespace platform

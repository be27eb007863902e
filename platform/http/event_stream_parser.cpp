#include "platform/http/event_stream_parser.h"

#include <cstring>

namespace platform {

namespace {

// The first CR or LF in [begin, end), or end. Two vectorised searches beat a
// byte loop: CR is rare, so the second search is short.
const char* lineEnd(const char* begin, const char* end) {
    const void* lf = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(limit - begin));
    return cr ? static_cast<const char*>(cr) : limit;
}

}  // namespace

void EventStreamParser::feed(std::string_view chunk, std::vector<ServerSentEvent>& out) {
    if (!started_ && !chunk.empty()) {
        // The stream may begin with a UTF-8 byte-order mark, possibly split.
        static constexpr std::string_view bom = "\xEF\xBB\xBF";
        std::size_t have = line_.size();
        std::size_t take = std::min(chunk.size(), bom.size() - have);
        if (bom.compare(have, take, chunk.substr(0, take)) == 0) {
            if (have + take < bom.size()) {
                line_.append(chunk);
                return;
            }
            line_.clear();
            chunk.remove_prefix(take);
        } else if (have > 0) {
            // A partial mark that turned out to be text.
            std::string held = std::move(line_);
            line_.clear();
            started_ = true;
            feed(held, out);
        }
        started_ = true;
    }
    std::size_t pos = 0;
    const std::size_t n = chunk.size();
    if (skipLf_ && n > 0) {
        skipLf_ = false;
        if (chunk[0] == '\n') pos = 1;
    }
    while (pos < n) {
        const char* begin = chunk.data() + pos;
        const char* end = chunk.data() + n;
        const char* stop = lineEnd(begin, end);
        if (stop == end) {
            line_.append(begin, end);
            return;
        }
        std::string_view text(begin, static_cast<std::size_t>(stop - begin));
        if (line_.empty()) {
            line(text, out);
        } else {
            line_.append(text);
            std::string whole = std::move(line_);
            line_.clear();
            line(whole, out);
        }
        pos = static_cast<std::size_t>(stop - chunk.data()) + 1;
        if (*stop == '\r') {
            if (pos < n) {
                if (chunk[pos] == '\n') ++pos;
            } else {
                skipLf_ = true;
            }
        }
    }
}

void EventStreamParser::line(std::string_view text, std::vector<ServerSentEvent>& out) {
    if (text.empty()) {
        if (hasData_) {
            ServerSentEvent ev;
            if (!type_.empty()) ev.type = std::move(type_);
            ev.data = std::move(data_);
            ev.lastEventId = lastEventId_;
            out.push_back(std::move(ev));
        }
        data_.clear();
        type_.clear();
        hasData_ = false;
        return;
    }
    if (text.front() == ':') return;
    auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        field(text, {});
        return;
    }
    std::string_view value = text.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    field(text.substr(0, colon), value);
}

void EventStreamParser::field(std::string_view name, std::string_view value) {
    if (name == "data") {
        if (hasData_) data_.push_back('\n');
        data_.append(value);
        hasData_ = true;
    } else if (name == "event") {
        type_.assign(value);
    } else if (name == "id") {
        if (value.find('\0') == std::string_view::npos) lastEventId_.assign(value);
    } else if (name == "retry") {
        if (value.empty() || value.size() > 18) return;
        std::int64_t ms = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return;
            ms = ms * 10 + (c - '0');
        }
        retryMs_ = ms;
    }
}

}  // namespace platform

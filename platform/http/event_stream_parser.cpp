#include "platform/http/event_stream_parser.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

// A part takes a new chunk's events while it holds less text than this.
constexpr std::size_t eventPartBytes = 32 * 1024;

}  // namespace

ServerSentEventView EventBatch::Part::view(std::size_t i) const {
    const Record& r = records[i];
    const char* base = text.data();
    return ServerSentEventView{std::string_view(base + r.type, r.typeSize), std::string_view(base + r.data, r.dataSize),
                               std::string_view(base + r.id, r.idSize)};
}

ServerSentEventView EventBatch::operator[](std::size_t i) const {
    for (const Part& p : parts_) {
        if (i < p.records.size()) return p.view(i);
        i -= p.records.size();
    }
    throw std::out_of_range("EventBatch index");
}

std::size_t EventBatch::bytesFrom(std::size_t first) const {
    std::size_t bytes = 0;
    for (const Part& p : parts_) {
        if (first >= p.records.size()) {
            first -= p.records.size();
            continue;
        }
        bytes += p.text.size() - (first > 0 ? p.records[first].data : 0);
        first = 0;
    }
    return bytes;
}

std::size_t EventBatch::heldBytes() const {
    std::size_t bytes = 0;
    for (const Part& p : parts_) bytes += p.text.size() + p.records.size() * sizeof(Record);
    return bytes;
}

EventBatch EventBatch::slice(std::size_t first, std::size_t count) const {
    EventBatch b;
    for (const Part& p : parts_) {
        if (count == 0) break;
        if (first >= p.records.size()) {
            first -= p.records.size();
            continue;
        }
        std::size_t last = std::min(p.records.size(), first + count);
        // The events' text, and the id they share, which may sit before them.
        std::size_t begin = p.records[first].data;
        std::size_t end = last < p.records.size() ? p.records[last].data : p.text.size();
        for (std::size_t i = first; i < last; ++i) {
            begin = std::min(begin, p.records[i].id);
            end = std::max(end, p.records[i].id + p.records[i].idSize);
        }
        Part& q = b.parts_.emplace_back();
        q.text.assign(p.text, begin, end - begin);
        q.records.assign(p.records.begin() + static_cast<std::ptrdiff_t>(first),
                         p.records.begin() + static_cast<std::ptrdiff_t>(last));
        for (Record& r : q.records) {
            r.data -= begin;
            r.type -= begin;
            r.id -= begin;
        }
        b.size_ += last - first;
        count -= last - first;
        first = 0;
    }
    return b;
}

std::size_t EventBatch::dropBefore(std::size_t first) {
    std::size_t parts = 0, dropped = 0;
    while (parts < parts_.size() && dropped + parts_[parts].records.size() <= first) {
        dropped += parts_[parts].records.size();
        ++parts;
    }
    parts_.erase(parts_.begin(), parts_.begin() + static_cast<std::ptrdiff_t>(parts));
    size_ -= dropped;
    return dropped;
}

EventBatch::Part& EventBatch::partFor(std::size_t bytes) {
    if (!parts_.empty() && parts_.back().text.size() < eventPartBytes) return parts_.back();
    Part& p = parts_.emplace_back();
    // About what the chunk's events will take; a part rarely grows.
    p.text.reserve(std::min(bytes, 4 * eventPartBytes));
    return p;
}

void EventStreamParser::feed(std::string_view chunk, std::vector<ServerSentEvent>& out) {
    EventBatch batch;
    feed(chunk, batch);
    for (ServerSentEventView ev : batch) out.push_back(ev.owned());
}

void EventStreamParser::feed(std::string_view chunk, EventBatch& out) { feed(chunk, out, FeedRoom{}); }

std::size_t EventStreamParser::feed(std::string_view chunk, EventBatch& out, FeedRoom room) {
    const std::size_t given = chunk.size();
    std::size_t taken = 0;
    room_ = room;
    fedEvents_ = 0;
    full_ = false;
    part_ = &out.partFor(chunk.size() + carry_.size());
    fedFrom_ = part_->text.size();
    if (hasData_) {
        // The event begun in an earlier chunk goes on in this batch.
        dataStart_ = part_->text.size();
        part_->text.append(carry_);
        carry_.clear();
    }
    if (!started_ && !chunk.empty()) {
        // The stream may begin with a UTF-8 byte-order mark, possibly split.
        static constexpr std::string_view bom = "\xEF\xBB\xBF";
        std::size_t have = line_.size();
        std::size_t take = std::min(chunk.size(), bom.size() - have);
        if (bom.compare(have, take, chunk.substr(0, take)) == 0) {
            if (have + take < bom.size()) {
                line_.append(chunk);
                chunk = {};
            } else {
                line_.clear();
                chunk.remove_prefix(take);
                started_ = true;
            }
            taken = given - chunk.size();
        } else {
            started_ = true;
            if (have > 0) {
                // A partial mark that turned out to be text.
                std::string held = std::move(line_);
                line_.clear();
                scan(held, out);
            }
        }
    }
    if (started_ && !tooLarge_) taken += scan(chunk, out);
    else if (!started_) taken = given;
    if (hasData_) {
        carry_.assign(part_->text, dataStart_, std::string::npos);
        part_->text.resize(dataStart_);
    }
    part_ = nullptr;
    return taken;
}

std::size_t EventStreamParser::scan(std::string_view chunk, EventBatch& out) {
    std::size_t pos = 0;
    const std::size_t n = chunk.size();
    if (skipLf_ && n > 0) {
        skipLf_ = false;
        if (chunk[0] == '\n') pos = 1;
    }
    const char* const data = chunk.data();
    // The next LF and CR at or after pos (n: none in the chunk), each searched
    // for again only once passed, so a chunk is searched once for each
    // whatever its line ends. What a feed that stopped early had searched
    // holds for the bytes it left, which begin the next chunk.
    auto find = [&](char c, Ahead& known) -> std::size_t {
        std::size_t from = pos + std::min(known.clear, n - pos);
        if (known.found && from < n) return from;
        const void* hit = std::memchr(data + from, c, n - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : n;
    };
    std::size_t lf = find('\n', lfAhead_);
    std::size_t cr = find('\r', crAhead_);
    lfAhead_ = crAhead_ = Ahead{};
    while (pos < n) {
        Ahead none;
        if (lf < pos) lf = find('\n', none);
        if (cr < pos) cr = find('\r', none);
        if (full_ || tooLarge_) {
            // Left for the next feed: how far its bytes are known.
            lfAhead_ = Ahead{lf - pos, lf < n};
            crAhead_ = Ahead{cr - pos, cr < n};
            return pos;
        }
        const std::size_t stop = std::min(lf, cr);
        if (stop == n) {
            line_.append(data + pos, n - pos);
            if (maxEventBytes_ > 0 && pendingBytes() > maxEventBytes_) tooLarge_ = true;
            return n;
        }
        std::string_view text(data + pos, stop - pos);
        if (line_.empty()) {
            line(text, out);
        } else {
            line_.append(text);
            std::string whole = std::move(line_);
            line_.clear();
            line(whole, out);
        }
        pos = stop + 1;
        if (stop == cr) {
            if (pos < n) {
                if (data[pos] == '\n') ++pos;
            } else {
                skipLf_ = true;
            }
        }
        if (maxEventBytes_ > 0 && pendingBytes() > maxEventBytes_) tooLarge_ = true;
    }
    return n;
}

void EventStreamParser::line(std::string_view text, EventBatch& out) {
    if (text.empty()) {
        dispatch(out);
        return;
    }
    if (text.front() == ':') return;
    const void* found = std::memchr(text.data(), ':', text.size());
    if (!found) {
        field(text, {});
        return;
    }
    std::size_t colon = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::string_view value = text.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    field(text.substr(0, colon), value);
}

void EventStreamParser::field(std::string_view name, std::string_view value) {
    if (name == "data") {
        std::string& text = part_->text;
        if (hasData_) {
            text.push_back('\n');
            ++dataSize_;
        } else {
            hasData_ = true;
            dataStart_ = text.size();
            dataSize_ = 0;
        }
        text.append(value);
        dataSize_ += value.size();
    } else if (name == "event") {
        type_.assign(value);
    } else if (name == "id") {
        if (value.find('\0') == std::string_view::npos && value != lastEventId_) {
            lastEventId_.assign(value);
            ++idVersion_;
        }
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

void EventStreamParser::dispatch(EventBatch& out) {
    if (hasData_) {
        EventBatch::Part& part = *part_;
        std::string& text = part.text;
        static constexpr std::string_view fallbackType = "message";
        std::string_view type = type_.empty() ? fallbackType : std::string_view(type_);
        EventBatch::Record r{dataStart_, dataSize_, text.size(), type.size(), 0, lastEventId_.size()};
        text.append(type);
        // The id goes on from event to event: the part keeps one copy of it.
        if (part.idAt == std::string::npos || part.idVersion != idVersion_) {
            part.idAt = text.size();
            part.idVersion = idVersion_;
            text.append(lastEventId_);
        }
        r.id = part.idAt;
        part.records.push_back(r);
        ++out.size_;
        ++fedEvents_;
        const std::size_t used = text.size() - std::min(fedFrom_, text.size()) + fedEvents_ * sizeof(EventBatch::Record);
        if (fedEvents_ >= room_.events || used >= room_.bytes) full_ = true;
    }
    hasData_ = false;
    dataSize_ = 0;
    type_.clear();
}

}  // namespace platform

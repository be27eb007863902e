#include "platform/genui/a2ui_text_splitter.h"

#include <algorithm>
#include <array>

namespace platform::genui {

namespace {

constexpr std::string_view kOpen = "<a2ui_message>";
constexpr std::string_view kClose = "</a2ui_message>";

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string withoutA2uiMarkers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (text.substr(i, kOpen.size()) == kOpen) {
                i += kOpen.size();
                continue;
            }
            if (text.substr(i, kClose.size()) == kClose) {
                i += kClose.size();
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::vector<A2uiTextSplitter::Piece> A2uiTextSplitter::add(std::string_view chunk) {
    std::vector<Piece> out;
    buffer_.append(chunk);
    drain(out, false);
    compact();
    return out;
}

std::vector<A2uiTextSplitter::Piece> A2uiTextSplitter::finish() {
    std::vector<Piece> out;
    drain(out, true);
    buffer_.clear();
    pos_ = scan_ = 0;
    mode_ = Mode::plain;
    depth_ = 0;
    inString_ = escaped_ = false;
    afterMessage_ = false;
    return out;
}

void A2uiTextSplitter::compact() {
    if (pos_ == 0 || pos_ < buffer_.size() / 2) return;
    buffer_.erase(0, pos_);
    scan_ -= pos_;
    pos_ = 0;
}

void A2uiTextSplitter::emitText(std::vector<Piece>& out, std::size_t end) {
    if (end <= pos_) return;
    std::string text = withoutA2uiMarkers(std::string_view(buffer_).substr(pos_, end - pos_));
    pos_ = end;
    if (text.empty()) return;
    out.push_back(Piece{std::move(text), std::nullopt});
}

void A2uiTextSplitter::emitJson(std::vector<Piece>& out, const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        out.push_back(Piece{{}, value});
        return;
    }
    for (const auto& one : value)
        if (one.is_object()) out.push_back(Piece{{}, one});
}

// Where the text that may still become a fence, a marker or a whole UTF-8
// character begins; the end of the buffer when nothing is held.
std::size_t A2uiTextSplitter::holdFrom() const {
    const std::size_t size = buffer_.size();
    std::size_t hold = size;
    // A "`" or "``" at the very end may be the start of a fence.
    std::size_t ticks = 0;
    while (ticks < 2 && size - ticks > pos_ && buffer_[size - ticks - 1] == '`') ++ticks;
    hold = size - ticks;
    // The start of a marker.
    const std::size_t longest = kClose.size();
    for (std::size_t j = size > longest + pos_ ? size - longest : pos_; j < size; ++j) {
        if (buffer_[j] != '<') continue;
        const std::string_view tail = std::string_view(buffer_).substr(j);
        auto startsMarker = [&](std::string_view marker) {
            return tail.size() < marker.size() && marker.substr(0, tail.size()) == tail;
        };
        if (startsMarker(kOpen) || startsMarker(kClose)) {
            hold = std::min(hold, j);
            break;
        }
    }
    // An unfinished UTF-8 sequence.
    for (std::size_t back = 1; back <= 3 && size >= back + pos_; ++back) {
        const auto b = static_cast<unsigned char>(buffer_[size - back]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > back) hold = std::min(hold, size - back);
        break;
    }
    return hold;
}

void A2uiTextSplitter::drain(std::vector<Piece>& out, bool final) {
    while (true) {
        const std::size_t size = buffer_.size();
        if (mode_ == Mode::plain) {
            if (afterMessage_) {
                while (pos_ < size && isSpace(buffer_[pos_])) ++pos_;
                if (pos_ == size) {
                    scan_ = pos_;
                    return;
                }
                afterMessage_ = false;
            }
            scan_ = std::max(scan_, pos_);
            std::optional<std::size_t> found;
            for (std::size_t i = scan_; i < size; ++i) {
                const char c = buffer_[i];
                if (c == '{') {
                    found = i;
                    break;
                }
                if (c == '`' && i + 2 < size && buffer_[i + 1] == '`' && buffer_[i + 2] == '`') {
                    found = i;
                    break;
                }
            }
            if (!found) {
                const std::size_t hold = final ? size : holdFrom();
                emitText(out, hold);
                // The held tail is looked at again with the next piece.
                scan_ = hold;
                return;
            }
            emitText(out, *found);
            if (buffer_[*found] == '{') {
                mode_ = Mode::object;
                depth_ = 0;
                inString_ = escaped_ = false;
                scan_ = *found;
            } else {
                mode_ = Mode::fence;
                scan_ = *found + 3;
            }
            continue;
        }
        if (mode_ == Mode::object) {
            std::optional<std::size_t> end;
            for (std::size_t i = scan_; i < size; ++i) {
                const char c = buffer_[i];
                if (escaped_) {
                    escaped_ = false;
                    continue;
                }
                if (c == '\\') {
                    escaped_ = true;
                    continue;
                }
                if (inString_) {
                    if (c == '"') inString_ = false;
                    continue;
                }
                if (c == '"') {
                    inString_ = true;
                } else if (c == '{') {
                    ++depth_;
                } else if (c == '}' && --depth_ == 0) {
                    end = i + 1;
                    break;
                }
            }
            if (!end) {
                scan_ = size;
                if (!final) return;
                emitText(out, size);
                mode_ = Mode::plain;
                return;
            }
            auto parsed = nlohmann::ordered_json::parse(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                                        buffer_.begin() + static_cast<std::ptrdiff_t>(*end), nullptr,
                                                        false);
            if (parsed.is_discarded()) {
                emitText(out, *end);
            } else {
                emitJson(out, parsed);
                pos_ = *end;
                afterMessage_ = true;
            }
            mode_ = Mode::plain;
            scan_ = pos_;
            continue;
        }
        // A fence opened at pos_: look for the one that closes it.
        std::optional<std::size_t> close;
        for (std::size_t i = scan_; i + 2 < size; ++i) {
            if (buffer_[i] == '`' && buffer_[i + 1] == '`' && buffer_[i + 2] == '`') {
                close = i;
                break;
            }
        }
        if (!close) {
            scan_ = std::max(scan_, size >= 2 ? size - 2 : 0);
            if (!final) return;
            emitText(out, size);
            mode_ = Mode::plain;
            return;
        }
        std::string_view body = std::string_view(buffer_).substr(pos_ + 3, *close - pos_ - 3);
        bool isMessage = false;
        nlohmann::ordered_json parsed;
        if (body.substr(0, 4) == "json") body.remove_prefix(4);
        if (body.empty() || isSpace(body.front()) || body.front() == '{' || body.front() == '[') {
            body = trimmed(body);
            parsed = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
            isMessage = !parsed.is_discarded() &&
                        (parsed.is_object() ||
                         (parsed.is_array() && std::all_of(parsed.begin(), parsed.end(),
                                                           [](const auto& v) { return v.is_object(); })));
        }
        if (isMessage) {
            emitJson(out, parsed);
            pos_ = *close + 3;
            afterMessage_ = true;
        } else {
            emitText(out, *close + 3);
        }
        mode_ = Mode::plain;
        scan_ = pos_;
    }
}

}  // namespace platform::genui

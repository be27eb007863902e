#include "platform/http/json_body.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <string>

namespace platform::http_detail {

namespace {

using Json = nlohmann::ordered_json;

// Deeper documents go to the library, which needs no stack of ours.
constexpr int kMaxDepth = 64;

struct Reader {
    const char* p;
    const char* end;
    int depth = 0;

    void skipSpace() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
        p += word.size();
        return true;
    }

    // The length of the well-formed UTF-8 sequence at `at` (lead byte 0x80
    // or above), 0 when it is not one: the library refuses those too.
    static int sequenceLength(const char* at, const char* end) {
        auto byte = [&](int i) { return static_cast<unsigned char>(at[i]); };
        auto in = [&](int i, unsigned lo, unsigned hi) { return at + i < end && byte(i) >= lo && byte(i) <= hi; };
        const unsigned lead = byte(0);
        if (lead >= 0xC2 && lead <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
        if (lead == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (lead == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (lead == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (lead >= 0xF1 && lead <= 0xF3)
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (lead == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        return 0;
    }

    // After the backslash. A \u escape outside the surrogates is written as
    // UTF-8; a surrogate (half of a pair, or alone) is the library's.
    bool escape(std::string& s) {
        if (p == end) return false;
        const char c = *p++;
        switch (c) {
            case '"': s += '"'; return true;
            case '\\': s += '\\'; return true;
            case '/': s += '/'; return true;
            case 'b': s += '\b'; return true;
            case 'f': s += '\f'; return true;
            case 'n': s += '\n'; return true;
            case 'r': s += '\r'; return true;
            case 't': s += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        if (end - p < 4) return false;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = *p++;
            unsigned digit;
            if (h >= '0' && h <= '9')
                digit = static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                digit = static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                digit = static_cast<unsigned>(h - 'A' + 10);
            else
                return false;
            code = code * 16 + digit;
        }
        if (code >= 0xD800 && code <= 0xDFFF) return false;
        if (code < 0x80) {
            s += static_cast<char>(code);
        } else if (code < 0x800) {
            s += static_cast<char>(0xC0 | (code >> 6));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (code >> 12));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    // At the opening quote; runs without escapes are copied whole.
    bool string(std::string& s) {
        ++p;
        const char* run = p;
        for (;;) {
            if (p == end) return false;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                s.append(run, p);
                ++p;
                return true;
            }
            if (c == '\\') {
                s.append(run, p);
                ++p;
                if (!escape(s)) return false;
                run = p;
                continue;
            }
            if (c < 0x20) return false;
            if (c < 0x80) {
                ++p;
                continue;
            }
            const int n = sequenceLength(p, end);
            if (n == 0) return false;
            p += n;
        }
    }

    // The library's kinds: an integer is unsigned unless negative, and one
    // past 64 bits, a fraction or an exponent makes a double.
    bool number(Json& out) {
        const char* from = p;
        if (p != end && *p == '-') ++p;
        if (p == end) return false;
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p != end && *p >= '0' && *p <= '9') ++p;
        } else {
            return false;
        }
        bool integral = true;
        if (p != end && *p == '.') {
            integral = false;
            ++p;
            if (p == end || *p < '0' || *p > '9') return false;
            while (p != end && *p >= '0' && *p <= '9') ++p;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (p == end || *p < '0' || *p > '9') return false;
            while (p != end && *p >= '0' && *p <= '9') ++p;
        }
        if (integral) {
            if (*from == '-') {
                std::int64_t v = 0;
                auto [at, ec] = std::from_chars(from, p, v);
                if (ec != std::errc() || at != p) return false;
                out = v;
            } else {
                std::uint64_t v = 0;
                auto [at, ec] = std::from_chars(from, p, v);
                if (ec != std::errc() || at != p) return false;
                out = v;
            }
            return true;
        }
        double v = 0;
        auto [at, ec] = std::from_chars(from, p, v);
        if (ec != std::errc() || at != p) return false;
        out = v;
        return true;
    }

    bool value(Json& out) {
        skipSpace();
        if (p == end) return false;
        switch (*p) {
            case '{': return object(out);
            case '[': return array(out);
            case '"':
                out = Json::value_t::string;
                return string(out.get_ref<Json::string_t&>());
            case 't':
                if (!literal("true")) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = nullptr;
                return true;
            default: return number(out);
        }
    }

    // At an opening bracket: `out` becomes the empty container, done at
    // once when the close follows.
    bool enter(Json& out, Json::value_t kind, char close, bool& done) {
        if (++depth > kMaxDepth) return false;
        ++p;
        out = kind;
        skipSpace();
        if (p != end && *p == close) {
            ++p;
            --depth;
            done = true;
        }
        return true;
    }

    // After a member or item: a comma, or the close that ends the nesting.
    bool more(char close, bool& done) {
        skipSpace();
        if (p == end) return false;
        if (*p == ',') {
            ++p;
            return true;
        }
        if (*p != close) return false;
        ++p;
        --depth;
        done = true;
        return true;
    }

    // A repeated name keeps its first place and takes the last value, as
    // the library's parser does.
    bool object(Json& out) {
        bool done = false;
        if (!enter(out, Json::value_t::object, '}', done)) return false;
        if (done) return true;
        std::string name;
        for (;;) {
            skipSpace();
            if (p == end || *p != '"') return false;
            name.clear();
            if (!string(name)) return false;
            skipSpace();
            if (p == end || *p != ':') return false;
            ++p;
            if (!value(out[name])) return false;
            if (!more('}', done)) return false;
            if (done) return true;
        }
    }

    bool array(Json& out) {
        bool done = false;
        if (!enter(out, Json::value_t::array, ']', done)) return false;
        if (done) return true;
        auto& items = out.get_ref<Json::array_t&>();
        // Room for a few at once: a list of one or two would otherwise grow
        // by an allocation per item.
        items.reserve(4);
        for (;;) {
            items.emplace_back();
            if (!value(items.back())) return false;
            if (!more(']', done)) return false;
            if (done) return true;
        }
    }
};

}  // namespace

bool readJsonBody(std::string_view text, nlohmann::ordered_json& out) {
    Reader r{text.data(), text.data() + text.size()};
    if (!r.value(out)) return false;
    r.skipSpace();
    return r.p == r.end;
}

namespace {

// Empties every container below `value`, deepest first, then its own: what
// is destroyed then holds nothing for the library to gather.
void emptyLeavesFirst(Json& value, int depth) {
    if (!value.is_structured() || value.empty()) return;
    if (depth < kMaxDepth)
        for (auto& child : value) emptyLeavesFirst(child, depth + 1);
    value.clear();
}

struct SharedDocument {
    Json document;
    explicit SharedDocument(Json&& d) : document(std::move(d)) {}
    ~SharedDocument() { emptyLeavesFirst(document, 0); }
};

}  // namespace

std::shared_ptr<const Json> shareDocument(Json&& document) {
    auto owner = std::make_shared<SharedDocument>(std::move(document));
    const Json* inside = &owner->document;
    return std::shared_ptr<const Json>(std::move(owner), inside);
}

}  // namespace platform::http_detail

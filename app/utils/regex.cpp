#define PCRE2_CODE_UNIT_WIDTH 8
#include "app/utils/regex.h"

#include <pcre2.h>

namespace quorvane {
namespace {

// What ECMAScript counts as white space besides the ASCII blanks.
constexpr std::string_view kExtraSpaces =
    R"(\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff})";

// "\s" becomes the ECMAScript set, inside and outside character classes.
std::string expandSpaces(std::string_view pattern) {
    std::string out;
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            char n = pattern[i + 1];
            if (n == 's') {
                if (inClass)
                    out += "\\s" + std::string(kExtraSpaces);
                else
                    out += "[\\s" + std::string(kExtraSpaces) + "]";
            } else if (n == 'S') {
                if (inClass) throw std::invalid_argument("\\S inside a class is not supported");
                out += "[^\\s" + std::string(kExtraSpaces) + "]";
            } else {
                out += c;
                out += n;
            }
            ++i;
            continue;
        }
        if (c == '[' && !inClass) {
            inClass = true;
            out += c;
            // A ']' right after '[' or '[^' is a literal member.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                out += '^';
                ++i;
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
                out += "\\]";
                ++i;
            }
            continue;
        }
        if (c == ']' && inClass) inClass = false;
        out += c;
    }
    return out;
}

}  // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    ~Impl() {
        if (context) pcre2_match_context_free(context);
        if (code) pcre2_code_free(code);
    }
};

std::string_view Regex::Match::group(std::string_view subject, std::size_t i) const {
    if (i >= groups.size() || groups[i].first == std::string::npos) return {};
    return subject.substr(groups[i].first, groups[i].second - groups[i].first);
}

Regex::Regex(std::string_view pattern, unsigned flags) : impl_(std::make_unique<Impl>()) {
    std::string expanded = expandSpaces(pattern);
    uint32_t options = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_NO_UTF_CHECK;
    if (flags & caseless) options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expanded.data()), expanded.size(), options, &error,
                                &offset, nullptr);
    if (!impl_->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(error, buf, sizeof buf);
        throw std::invalid_argument("bad pattern: " + std::string(reinterpret_cast<char*>(buf)));
    }
    impl_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(impl_->context, 5'000'000);
    pcre2_set_depth_limit(impl_->context, 10'000);
}

Regex::~Regex() = default;

std::optional<Regex::Match> Regex::search(std::string_view subject, std::size_t from) const {
    if (from > subject.size()) return std::nullopt;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    if (!md) throw std::bad_alloc();
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                         PCRE2_NO_UTF_CHECK, md, impl_->context);
    if (rc == PCRE2_ERROR_NOMATCH) {
        pcre2_match_data_free(md);
        return std::nullopt;
    }
    if (rc < 0) {
        pcre2_match_data_free(md);
        throw RegexLimitError();
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    uint32_t pairs = pcre2_get_ovector_count(md);
    Match m;
    m.begin = ov[0];
    m.end = ov[1];
    for (uint32_t i = 0; i < pairs; ++i) {
        if (i >= static_cast<uint32_t>(rc) || ov[2 * i] == PCRE2_UNSET)
            m.groups.emplace_back(std::string::npos, std::string::npos);
        else
            m.groups.emplace_back(ov[2 * i], ov[2 * i + 1]);
    }
    pcre2_match_data_free(md);
    return m;
}

std::string Regex::replaceAll(std::string_view subject, std::string_view replacement) const {
    return replaceAll(subject, [&](std::string_view, const Match&) { return std::string(replacement); });
}

std::string Regex::replaceAll(std::string_view subject,
                              const std::function<std::string(std::string_view, const Match&)>& f) const {
    std::string out;
    std::size_t pos = 0;
    while (pos <= subject.size()) {
        auto m = search(subject, pos);
        if (!m) break;
        out.append(subject.substr(pos, m->begin - pos));
        out += f(subject, *m);
        if (m->end == m->begin) {
            // An empty match: step over one whole character.
            if (m->end >= subject.size()) {
                pos = subject.size() + 1;
                break;
            }
            std::size_t next = m->end + 1;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
            out.append(subject.substr(m->end, next - m->end));
            pos = next;
        } else {
            pos = m->end;
        }
    }
    if (pos < subject.size()) out.append(subject.substr(pos));
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        std::size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok) {
            static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace quorvane

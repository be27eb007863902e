#include <glib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <unordered_set>

#include "app/services/import/instagram_export.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

std::string lowerInstagramName(std::string_view s) { return platform::asciiLower(s); }

std::string_view lastSegment(std::string_view name) {
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::optional<std::string> extensionOf(std::string_view name) {
    const std::string_view seg = lastSegment(name);
    const auto dot = seg.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == seg.size()) return std::nullopt;
    return lowerInstagramName(seg.substr(dot + 1));
}

bool inSet(std::string_view name, std::initializer_list<std::string_view> set) {
    const auto ext = extensionOf(name);
    return ext && std::find(set.begin(), set.end(), *ext) != set.end();
}

bool numberedName(const std::string& seg, std::string_view stem, std::string_view suffix) {
    if (seg.size() <= stem.size() + suffix.size()) return false;
    if (seg.compare(0, stem.size(), stem) != 0) return false;
    if (seg.compare(seg.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (std::size_t i = stem.size(); i < seg.size() - suffix.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(seg[i]))) return false;
    return true;
}

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string normalisedPath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string trimmed(const std::string& s) { return platform::asciiTrim(s); }

using Json = nlohmann::json;

std::string jsonText(const Json* v) {
    if (!v || !v->is_string()) return {};
    return trimmed(repairMetaText(v->get<std::string>()));
}

std::optional<platform::WallTime> jsonTime(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_integer()) {
        const std::int64_t seconds = v->is_number_unsigned() ? static_cast<std::int64_t>(v->get<std::uint64_t>())
                                                             : v->get<std::int64_t>();
        if (seconds <= 0) return std::nullopt;
        return platform::WallTime(std::chrono::seconds(seconds));
    }
    if (v->is_string() && !v->get<std::string>().empty()) return instagramTimestampFromText(v->get<std::string>());
    return std::nullopt;
}

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool hasMediaList(const Json& element) {
    const Json* m = member(element, "media");
    return m && m->is_array();
}

// Builds the document keeping only the members the two shapes use (and
// every member of the top object, where the list of posts may sit under any
// name); everything else is dropped as it is read, so a large document costs
// little more than its own bytes.
class KeptPostsFieldsSax final : public nlohmann::json_sax<Json> {
public:
    static constexpr std::size_t kMaxPostsDepth = 64;
    Json root;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool v) override { return scalar(v); }
    bool number_integer(number_integer_t v) override { return scalar(v); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(v); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(v); }
    bool string(string_t& v) override { return scalar(std::move(v)); }
    bool binary(binary_t&) override { return scalar(nullptr); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (skipping_ > 0) return true;
        static const std::unordered_set<std::string> kept{"photos", "path",  "caption", "taken_at",
                                                          "media",  "uri",   "title",   "creation_timestamp"};
        if (open_.size() >= 2 && kept.count(k) == 0) {
            skipNext_ = true;
            return true;
        }
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    Json* put(Json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json* parent = open_.back();
        if (parent->is_array()) {
            parent->push_back(std::move(value));
            return &parent->back();
        }
        Json& slot = (*parent)[key_];
        slot = std::move(value);
        return &slot;
    }
    bool skipped() {
        if (skipping_ > 0) return true;
        if (skipNext_) {
            skipNext_ = false;
            return true;
        }
        return false;
    }
    template <class V>
    bool scalar(V&& v) {
        if (!skipped()) put(Json(std::forward<V>(v)));
        return true;
    }
    bool open(Json empty) {
        // Posts sit a few levels down; anything nested deeper is not a
        // posts document, and the document is dropped.
        if (open_.size() + static_cast<std::size_t>(skipping_) >= kMaxPostsDepth) return false;
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        if (skipNext_) {
            skipNext_ = false;
            skipping_ = 1;
            return true;
        }
        // A container stays where it is while it is open: its parent grows
        // only after it closes.
        open_.push_back(put(std::move(empty)));
        return true;
    }
    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        if (!open_.empty()) open_.pop_back();
        return true;
    }

    std::vector<Json*> open_;
    std::string key_;
    int skipping_ = 0;
    bool skipNext_ = false;
};

}  // namespace

bool isInstagramImagePath(std::string_view path) {
    return inSet(path, {"jpg", "jpeg", "png", "webp", "heic", "heif"});
}

bool isInstagramVideoPath(std::string_view path) { return inSet(path, {"mp4", "mov", "m4v", "webm"}); }

bool isInstagramPostsJson(std::string_view name) {
    const std::string seg = lowerInstagramName(lastSegment(name));
    return numberedName(seg, "posts_", ".json") || seg == "archived_posts.json" || seg == "media.json";
}

bool isInstagramPostsHtml(std::string_view name) {
    const std::string seg = lowerInstagramName(lastSegment(name));
    return numberedName(seg, "posts_", ".html") || seg == "archived_posts.html";
}

bool looksInstagram(std::string_view name) {
    const std::string lower = lowerInstagramName(name);
    return contains(lower, "your_instagram_activity/") || contains(lower, "personal_information/") ||
           lower.rfind("media/", 0) == 0 || contains(lower, "/media/posts/") ||
           contains(lower, "connections/followers_and_following") || contains(lower, "content/posts_");
}

std::string repairMetaText(const std::string& text) {
    if (text.empty()) return text;
    // Code points of the (valid UTF-8) text; any above U+00FF means it holds
    // real characters already.
    std::string bytes;
    bool high = false;
    const char* p = text.c_str();
    const char* end = p + text.size();
    if (!g_utf8_validate(p, static_cast<gssize>(text.size()), nullptr)) return text;
    while (p < end) {
        const gunichar c = g_utf8_get_char(p);
        if (c > 0xFF) return text;
        if (c > 0x7F) high = true;
        bytes.push_back(static_cast<char>(c));
        p = g_utf8_next_char(p);
    }
    if (!high) return text;
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return text;
    return bytes;
}

std::optional<platform::WallTime> instagramTimestampFromText(const std::string& text) {
    std::string s = trimmed(text);
    if (s.empty()) return std::nullopt;
    static const std::regex dateOnly("^\\d{4}-\\d{2}-\\d{2}$");
    if (std::regex_match(s, dateOnly)) s += "T00:00:00";
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* dt = g_date_time_new_from_iso8601(s.c_str(), utc);
    g_time_zone_unref(utc);
    if (!dt) return std::nullopt;
    const gint64 us = g_date_time_to_unix(dt) * 1000000 + g_date_time_get_microsecond(dt);
    g_date_time_unref(dt);
    return platform::WallTime(std::chrono::duration_cast<platform::Duration>(std::chrono::microseconds(us)));
}

std::vector<InstagramRawPost> parseInstagramPostsDocument(InstagramBytes bytes, bool archived) {
    std::vector<InstagramRawPost> out;
    Json doc;
    {
        KeptPostsFieldsSax sax;
        const char* text = reinterpret_cast<const char*>(bytes.data());
        const auto size = static_cast<gssize>(bytes.size());
        bool parsed = false;
        if (g_utf8_validate_len(text, static_cast<gsize>(size), nullptr)) {
            parsed = Json::sax_parse(text, text + size, &sax);
            InstagramBytes().swap(bytes);
        } else {
            gchar* valid = g_utf8_make_valid(text, size);
            InstagramBytes().swap(bytes);
            const std::string_view view(valid);
            try {
                parsed = Json::sax_parse(view.begin(), view.end(), &sax);
            } catch (...) {
                parsed = false;
            }
            g_free(valid);
        }
        if (!parsed) return out;
        doc = std::move(sax.root);
    }
    if (const Json* photos = member(doc, "photos"); photos && photos->is_array()) {
        for (const Json& el : *photos) {
            const Json* path = member(el, "path");
            if (!path || !path->is_string() || path->get_ref<const std::string&>().empty()) continue;
            out.push_back({{path->get<std::string>()}, jsonText(member(el, "caption")), jsonTime(member(el, "taken_at")),
                           archived});
        }
        return out;
    }
    const Json* list = nullptr;
    if (doc.is_array()) {
        list = &doc;
    } else if (doc.is_object()) {
        for (const Json& value : doc) {
            if (value.is_array() && std::any_of(value.begin(), value.end(), hasMediaList)) {
                list = &value;
                break;
            }
        }
    }
    if (!list) return out;
    for (const Json& el : *list) {
        const Json* media = member(el, "media");
        if (!media || !media->is_array() || media->empty()) continue;
        InstagramRawPost post;
        post.archived = archived;
        const Json* first = nullptr;
        for (const Json& m : *media) {
            if (!m.is_object()) continue;
            if (!first) first = &m;
            const Json* uri = member(m, "uri");
            if (uri && uri->is_string() && !uri->get_ref<const std::string&>().empty())
                post.uris.push_back(uri->get<std::string>());
        }
        if (post.uris.empty()) continue;
        post.caption = jsonText(member(el, "title"));
        if (post.caption.empty() && first) post.caption = jsonText(member(*first, "title"));
        post.takenAt = jsonTime(member(el, "creation_timestamp"));
        if (!post.takenAt && first) post.takenAt = jsonTime(member(*first, "creation_timestamp"));
        out.push_back(std::move(post));
    }
    return out;
}

InstagramMediaIndex::InstagramMediaIndex(const std::vector<std::string>& entryNames) {
    std::unordered_map<std::string, std::string> suffixes;
    for (const std::string& name : entryNames) {
        const std::string norm = normalisedPath(name);
        byPath_[norm] = name;
        for (std::size_t i = 0; i + 1 < norm.size(); ++i)
            if (norm[i] == '/') suffixes.emplace(norm.substr(i + 1), name);
    }
    for (auto& [suffix, name] : suffixes) byPath_.emplace(suffix, name);
}

std::optional<std::string> InstagramMediaIndex::resolve(std::string_view reference) const {
    std::string norm = normalisedPath(reference);
    const auto start = norm.find_first_not_of('/');
    norm = start == std::string::npos ? std::string() : norm.substr(start);
    auto it = byPath_.find(norm);
    if (it == byPath_.end()) return std::nullopt;
    return it->second;
}

std::string InstagramExportPost::fingerprint() const {
    std::string out;
    if (!images.empty()) out = std::string(lastSegment(images.front()));
    out += "|";
    if (takenAt) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(takenAt->time_since_epoch()).count();
        out += std::to_string(ms / 1000);
    }
    return out;
}

std::vector<std::string> InstagramExport::availableImages(const InstagramExportPost& post) const {
    auto it = mediaFor().find(post.id);
    return it == mediaFor().end() ? std::vector<std::string>{} : it->second;
}

std::int64_t InstagramExport::missingImageCount(const InstagramExportPost& post) const {
    return static_cast<std::int64_t>(post.images.size()) - static_cast<std::int64_t>(availableImages(post).size());
}

std::unique_ptr<InstagramExportLibrary> InstagramExportLibrary::parse(std::unique_ptr<ZipInstagramExportSource> source) {
    const std::vector<std::string>& names = source->entryNames();
    std::vector<std::string> documents;
    for (const std::string& n : names)
        if (isInstagramPostsJson(n)) documents.push_back(n);
    std::sort(documents.begin(), documents.end());
    if (documents.empty()) {
        if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return isInstagramPostsHtml(n); }))
            throw InstagramExportException(InstagramExportProblem::htmlFormat);
        if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return looksInstagram(n); }))
            throw InstagramExportException(InstagramExportProblem::notInstagramExport);
        throw InstagramExportException(InstagramExportProblem::noPosts);
    }
    std::vector<InstagramRawPost> raw;
    for (const std::string& doc : documents) {
        auto bytes = source->read(doc);
        if (!bytes) continue;
        const std::string lower = lowerInstagramName(doc);
        const bool archived = lower.size() >= 19 && lower.compare(lower.size() - 19, 19, "archived_posts.json") == 0;
        auto posts = parseInstagramPostsDocument(std::move(*bytes), archived);
        bytes.reset();
        for (auto& p : posts) raw.push_back(std::move(p));
    }
    const InstagramMediaIndex index(names);
    // Newest first; posts without a time last; ties keep document order.
    std::stable_sort(raw.begin(), raw.end(), [](const InstagramRawPost& a, const InstagramRawPost& b) {
        if (a.takenAt && b.takenAt) return *a.takenAt > *b.takenAt;
        return a.takenAt.has_value() && !b.takenAt.has_value();
    });
    std::unique_ptr<InstagramExportLibrary> library(new InstagramExportLibrary());
    for (InstagramRawPost& r : raw) {
        InstagramExportPost post;
        for (const std::string& uri : r.uris) {
            if (isInstagramImagePath(uri)) post.images.push_back(uri);
            if (isInstagramVideoPath(uri)) ++post.videoCount;
        }
        if (post.images.empty()) continue;
        post.id = "p" + std::to_string(library->posts_.size());
        post.caption = std::move(r.caption);
        post.takenAt = r.takenAt;
        post.archived = r.archived;
        std::vector<std::string> found;
        for (const std::string& ref : post.images)
            if (auto entry = index.resolve(ref)) found.push_back(*entry);
        library->mediaFor_[post.id] = std::move(found);
        library->posts_.push_back(std::move(post));
    }
    if (library->posts_.empty()) throw InstagramExportException(InstagramExportProblem::noPosts);
    library->source_ = std::move(source);
    return library;
}

std::optional<InstagramBytes> InstagramExportLibrary::readEntry(const std::string& name, std::stop_token stop) const {
    if (!source_) return std::nullopt;
    return source_->read(name, std::move(stop));
}

platform::Future<std::optional<InstagramBytes>> InstagramExportLibrary::read(const std::string& name) {
    try {
        return platform::Future<std::optional<InstagramBytes>>::ready(readEntry(name));
    } catch (const InstagramExportException&) {
        return platform::Future<std::optional<InstagramBytes>>::ready(std::nullopt);
    }
}

void InstagramExportLibrary::close() {
    if (source_) source_->close();
}

}  // namespace quorvane

#include <glib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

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

// A caption as the documents carry it: repaired and trimmed.
std::string postText(const std::string& v) { return trimmed(repairMetaText(v)); }

std::optional<platform::WallTime> postSeconds(std::int64_t seconds) {
    if (seconds <= 0) return std::nullopt;
    return platform::WallTime(std::chrono::seconds(seconds));
}

// Reads the posts straight out of the token stream: only the fields the two
// shapes use are kept, as the posts they make, and no tree of the document is
// built, so a large document costs little more than its own bytes.
class InstagramPostsSax final : public nlohmann::json_sax<Json> {
public:
    static constexpr std::size_t kMaxPostsDepth = 64;
    explicit InstagramPostsSax(bool archived) : archived_(archived) {}

    // The posts of the document once it has been read whole.
    std::vector<InstagramRawPost> take() {
        std::vector<InstagramRawPost> out = photosShape_ ? std::move(photos_) : std::move(chosen_);
        out.shrink_to_fit();
        return out;
    }

    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t v) override { return number(v); }
    bool number_unsigned(number_unsigned_t v) override {
        return number(v > static_cast<number_unsigned_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t, const string_t&) override { return timeValue(std::nullopt); }
    bool binary(binary_t&) override { return other(); }
    bool string(string_t& v) override {
        Frame* f = top();
        if (!f || f->role == Role::skip) return true;
        if (f->role == Role::photo) {
            // Copied, not moved: the lexer's buffer keeps the capacity of the
            // longest text so far, and a moved one would carry it along.
            if (key_ == "path") photo_.path.assign(v);
            else if (key_ == "caption") photo_.caption = postText(v);
            else if (key_ == "taken_at") photo_.takenAt = textTime(v);
        } else if (f->role == Role::post) {
            if (key_ == "title") post_.title = postText(v);
            else if (key_ == "creation_timestamp") post_.takenAt = textTime(v);
        } else if (f->role == Role::mediaItem) {
            if (key_ == "uri") {
                if (!v.empty()) post_.uris.emplace_back(v);
            } else if (post_.firstOpen && key_ == "title") {
                post_.firstTitle = postText(v);
            } else if (post_.firstOpen && key_ == "creation_timestamp") {
                post_.firstTakenAt = textTime(v);
            }
        }
        return true;
    }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Role { root, list, photo, post, media, mediaItem, skip };
    struct Frame {
        Role role;
        bool array;
    };
    struct PhotoFields {
        std::string path, caption;
        std::optional<platform::WallTime> takenAt;
    };
    struct PostFields {
        std::vector<std::string> uris;
        std::string title, firstTitle;
        std::optional<platform::WallTime> takenAt, firstTakenAt;
        bool hasMediaList = false, firstSeen = false, firstOpen = false;
    };

    Frame* top() { return frames_.empty() ? nullptr : &frames_.back(); }

    static std::optional<platform::WallTime> textTime(const std::string& v) {
        if (v.empty()) return std::nullopt;
        return instagramTimestampFromText(v);
    }
    bool other() { return timeValue(std::nullopt); }
    bool number(std::int64_t v) { return timeValue(postSeconds(v)); }
    // A value that is no text: only the time fields read it; a caption or a
    // path of another type counts as none.
    bool timeValue(std::optional<platform::WallTime> t) {
        Frame* f = top();
        if (!f) return true;
        if (f->role == Role::photo) {
            if (key_ == "taken_at") photo_.takenAt = t;
            else if (key_ == "path") photo_.path.clear();
            else if (key_ == "caption") photo_.caption.clear();
        } else if (f->role == Role::post) {
            if (key_ == "creation_timestamp") post_.takenAt = t;
            else if (key_ == "title") post_.title.clear();
        } else if (f->role == Role::mediaItem && post_.firstOpen) {
            if (key_ == "creation_timestamp") post_.firstTakenAt = t;
            else if (key_ == "title") post_.firstTitle.clear();
        }
        return true;
    }

    Role childRole(const Frame* parent, bool array) {
        if (!parent) return Role::root;
        switch (parent->role) {
            case Role::root:
                if (parent->array) return array ? Role::skip : Role::post;
                if (!array) return Role::skip;
                listIsPhotos_ = key_ == "photos";
                listHasMedia_ = false;
                candidate_.clear();
                return Role::list;
            case Role::list: return array ? Role::skip : (listIsPhotos_ ? Role::photo : Role::post);
            case Role::post:
                if (key_ != "media") return Role::skip;
                post_.hasMediaList = array;
                return array ? Role::media : Role::skip;
            case Role::media:
                if (array) return Role::skip;
                if (post_.firstSeen) return Role::mediaItem;
                post_.firstSeen = true;
                post_.firstOpen = true;
                return Role::mediaItem;
            default: return Role::skip;
        }
    }

    bool open(bool array) {
        // Posts sit a few levels down; anything nested deeper is not a
        // posts document, and the document is dropped.
        if (frames_.size() >= kMaxPostsDepth) return false;
        Frame* parent = top();
        // A container where a text or a time belongs counts as none.
        if (parent && !parent->array && key_ != "media") timeValue(std::nullopt);
        const Role role = parent && parent->role == Role::skip ? Role::skip : childRole(parent, array);
        if (role == Role::photo) photo_ = {};
        if (role == Role::post) post_ = {};
        frames_.push_back({role, array});
        return true;
    }

    bool close() {
        if (frames_.empty()) return true;
        const Frame f = frames_.back();
        frames_.pop_back();
        switch (f.role) {
            case Role::photo:
                if (!photo_.path.empty())
                    candidate_.push_back({{std::move(photo_.path)}, std::move(photo_.caption), photo_.takenAt, archived_});
                break;
            case Role::mediaItem: post_.firstOpen = false; break;
            case Role::post: finishPost(); break;
            case Role::list:
                if (listIsPhotos_) {
                    photosShape_ = true;
                    photos_ = std::move(candidate_);
                } else if (listHasMedia_ && !chosenSet_) {
                    chosenSet_ = true;
                    chosen_ = std::move(candidate_);
                }
                candidate_.clear();
                break;
            default: break;
        }
        return true;
    }

    void finishPost() {
        const bool inRootList = frames_.size() == 1 && frames_.back().array;
        if (post_.hasMediaList) listHasMedia_ = true;
        // Its uris come from a media list with at least one element.
        if (!post_.hasMediaList || post_.uris.empty()) return;
        InstagramRawPost raw;
        raw.uris = std::move(post_.uris);
        raw.caption = !post_.title.empty() ? std::move(post_.title) : std::move(post_.firstTitle);
        raw.takenAt = post_.takenAt ? post_.takenAt : post_.firstTakenAt;
        raw.archived = archived_;
        (inRootList ? chosen_ : candidate_).push_back(std::move(raw));
    }

    bool archived_;
    std::vector<Frame> frames_;
    std::string key_;
    PhotoFields photo_;
    PostFields post_;
    bool listIsPhotos_ = false, listHasMedia_ = false, photosShape_ = false, chosenSet_ = false;
    std::vector<InstagramRawPost> candidate_, chosen_, photos_;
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
    InstagramPostsSax sax(archived);
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<gssize>(bytes.size());
    bool parsed = false;
    try {
        if (g_utf8_validate_len(text, static_cast<gsize>(size), nullptr)) {
            parsed = Json::sax_parse(text, text + size, &sax);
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
    } catch (...) {
        parsed = false;
    }
    if (!parsed) return {};
    return sax.take();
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

platform::Future<std::optional<InstagramBytes>> InstagramExport::readOrNone(const std::string& name) {
    std::optional<InstagramBytes> bytes;
    try {
        auto reading = read(name);
        bytes = co_await std::move(reading);
    } catch (...) {
        bytes.reset();
    }
    co_return bytes;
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
        for (std::string& uri : r.uris) {
            if (isInstagramVideoPath(uri)) ++post.videoCount;
            if (isInstagramImagePath(uri)) post.images.push_back(std::move(uri));
        }
        // The raw post goes as its post is made: the two lists are never held whole at once.
        std::vector<std::string>().swap(r.uris);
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
    library->posts_.shrink_to_fit();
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

#include "devserver/areas/photo/photos_api.h"

#include "devserver/server/crypto.h"
#include "devserver/areas/enhance_preview/enhance_api.h"
#include "devserver/areas/photo/photo_tiers.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/drawn_png.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"
#include "platform/image/image_codec.h"

#include <cairo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <condition_variable>
#include <deque>
#include <thread>
#include <set>
#include <tuple>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

const std::set<std::string>& uploadTypes() {
    static const std::set<std::string> types = {"image/jpeg", "image/png"};
    return types;
}

bool knownTiers(const std::string& text) {
    static const std::set<std::string> tiers = {"thumb", "medium", "original"};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (tiers.count(text.substr(start, end - start)) == 0) return false;
        start = end + 1;
    }
    return true;
}

// "20260101T000000Z": the records' timestamp without its separators.
std::string basicIso(std::int64_t seconds) {
    std::string out;
    for (char c : utcTimestamp(seconds))
        if (c != '-' && c != ':') out += c;
    return out;
}

std::optional<std::int64_t> fromBasicIso(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y%m%dT%H%M%SZ", &tm);
    if (end == nullptr || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

ApiReply objectReply(const std::string& bytes, const std::string& type) {
    ApiReply reply;
    reply.body = bytes;
    reply.headers.push_back({"Content-Type", type});
    return reply;
}

// A seed picture drawn with cairo: a tooth-coloured shape on a gum-pink field.
std::string drawnPng(int width, int height, double hue) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.85, 0.45 + hue * 0.2, 0.5);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.97, 0.95, 0.88);
    cairo_arc(cr, width / 2.0, height / 2.0, std::min(width, height) / 3.0, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png = pngOfSurface(surface);
    cairo_surface_destroy(surface);
    return png;
}

}  // namespace

// Three threads, started with the first finalize, make the derived objects
// of one photo after another: each decode holds a full-size image in memory,
// and a thread started per finalize costs its start under the store's lock.
// No job starts while a storage PUT is handled, nor until the PUTs have
// paused for a while (a client between two PUTs, or still sending the next
// one's bytes, is uploading yet): even at a low priority, decoding beside
// the PUTs takes the caches and memory bandwidth their bytes pass through.
// A reader that cannot wait makes its photo's objects itself.
// Photos deleted before their turn are skipped; what is still queued when
// the server goes is dropped.
class DerivingWorkers {
public:
    static constexpr int kThreads = 3;
    static constexpr std::chrono::milliseconds kQuietBeforeWork{250};
    explicit DerivingWorkers(std::shared_ptr<UploadControls> uploads) : uploads_(std::move(uploads)) {}
    ~DerivingWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            if (threads_.size() < static_cast<std::size_t>(kThreads) && threads_.size() < jobs_.size() + busy_)
                threads_.emplace_back([this] { work(); });
        }
        wake_.notify_one();
    }
    // The PUTs in flight have ended.
    void wake() {
        { std::lock_guard lock(mutex_); }
        wake_.notify_all();
    }

private:
    void work() {
        // Behind the requests for a core: a real backend makes these on
        // machines of its own, not beside its clients.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && !uploads_->putsInFlight()); });
            if (stopping_) return;
            const auto quietFrom = uploads_->lastPutEnded() + kQuietBeforeWork;
            if (std::chrono::steady_clock::now() < quietFrom) {
                wake_.wait_until(lock, quietFrom);
                continue;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            lock.unlock();
            job();
            lock.lock();
            --busy_;
        }
    }

    std::shared_ptr<UploadControls> uploads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

DerivedObjects::DerivedObjects(std::shared_ptr<const std::string> original, std::int64_t enhanceReadyAt)
    : enhanceReadyAt(enhanceReadyAt),
      make_([original = std::move(original)] { return derivedObjectsOf(*original); }) {}

DerivedObjects::DerivedObjects(std::function<PhotoObjects()> make, std::set<std::string> names)
    : enhanceReadyAt(0), make_(std::move(make)), names_(std::move(names)) {}

const PhotoObjects& DerivedObjects::objects() const {
    std::call_once(once_, [this] {
        // An exception would leave the flag unset for the next caller to
        // try again; a photo whose objects cannot be made simply has none.
        try {
            objects_ = make_();
        } catch (...) {
            objects_.clear();
        }
        make_ = nullptr;
        made_.store(true, std::memory_order_release);
    });
    return objects_;
}

namespace {

// Puts the derived objects in place, made now if nobody has yet.
void settleNow(const StoredPhoto& p) {
    std::shared_ptr<const DerivedObjects> made = std::move(p.derived);
    p.derived.reset();
    for (const auto& [tier, bytes] : made->objects()) p.objects[tier] = bytes;
    if (p.objects.count(kEnhancedTier)) p.enhanceReadyAt = made->enhanceReadyAt;
}

}  // namespace

void StoredPhoto::settleDerived() const {
    if (derived && !derived->names()) settleNow(*this);
}

bool StoredPhoto::hasObject(const std::string& name) const {
    settleDerived();
    return objects.count(name) > 0 || (derived && derived->names()->count(name) > 0);
}

std::shared_ptr<const std::string> StoredPhoto::object(const std::string& name) const {
    if (derived) settleNow(*this);
    auto it = objects.find(name);
    return it == objects.end() ? nullptr : it->second;
}

namespace {

// The tiers and the enhanced copy of `original`, made on the workers unless
// a reader wants them first.
std::shared_ptr<const DerivedObjects> deriveLater(DerivingWorkers& workers, std::shared_ptr<const std::string> original,
                                                  std::int64_t now, const EnhanceSettings& settings) {
    auto derived = std::make_shared<const DerivedObjects>(std::move(original), now + settings.readyAfterSeconds);
    workers.post([wanted = std::weak_ptr<const DerivedObjects>(derived)] {
        // Nobody can ask for the objects of a photo that is gone, or that a
        // reader has settled already.
        if (auto still = wanted.lock()) still->objects();
    });
    return derived;
}

}  // namespace

std::vector<const StoredPhoto*> PhotoStore::ofParent(const std::string& parentId) const {
    std::vector<const StoredPhoto*> out;
    for (const auto& [id, p] : photos)
        if (p.parentId == parentId && p.finalized) out.push_back(&p);
    std::stable_sort(out.begin(), out.end(), [](const StoredPhoto* a, const StoredPhoto* b) {
        return a->displayOrder < b->displayOrder;
    });
    return out;
}

PhotosApi::PhotosApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      photos_(context.store.part<PhotoStore>()),
      posts_(context.store.part<PostStore>()),
      chats_(context.store.part<ChatStore>()),
      comments_(context.store.part<CommentStore>()),
      attestations_(context.store.part<AttestationStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      storageBaseUrl_(context.storageBaseUrl),
      signingKey_(randomBytes(32)),
      uploads_(uploadControlsOf(context.store)),
      urlLifetime_(std::stoll(context.settings.value("storage-url-lifetime", std::to_string(kUrlLifetime)))),
      enhance_(enhanceSettingsFrom(context.settings)),
      deriving_(std::make_shared<DerivingWorkers>(uploads_)) {
    uploads_->whenPutsEnd([workers = std::weak_ptr<DerivingWorkers>(deriving_)] {
        if (auto w = workers.lock()) w->wake();
    });
    photos_.signedRecord = [this](const StoredPhoto& photo) { return toJson(photo); };
    exportsOn_ = context.settings.value("photo-exports", "on") != "off";
}

std::int64_t PhotosApi::maxUploadBytes() const {
    const auto limit = uploads_->settings().maxUploadBytes;
    return limit ? std::min(*limit, kMaxUploadBytes) : kMaxUploadBytes;
}

PhotoObjects drawSeedPicture(double hue, int width, int height) {
    const std::string png = drawnPng(width, height, hue);
    auto jpeg = platform::image::thumbnailJpeg(platform::image::Bytes(png.begin(), png.end()), width, 90);
    if (!jpeg) return {};
    auto original = std::make_shared<const std::string>(jpeg->begin(), jpeg->end());
    PhotoObjects objects = sizeTiersOf(*original);
    objects["original"] = std::move(original);
    return objects;
}

namespace {

// The seed shows the same few pictures many times over: each is drawn once
// per process, by its first reader, and its objects shared (they never
// change). One picture is drawn at a time.
PhotoObjects seedPictureOf(double hue, int width, int height) {
    using Look = std::tuple<int, int, double>;
    static std::mutex drawnMutex;
    static std::map<Look, PhotoObjects> drawn;
    std::lock_guard lock(drawnMutex);
    PhotoObjects& objects = drawn[Look{width, height, hue}];
    if (objects.empty()) objects = drawSeedPicture(hue, width, height);
    return objects;
}

}  // namespace

StoredPhoto drawnSeedPhoto(std::string id, std::string ownerId, std::string parentId, std::int64_t displayOrder,
                           double hue, int width, int height, std::int64_t createdAt) {
    StoredPhoto p;
    p.id = std::move(id);
    p.ownerId = std::move(ownerId);
    p.parentId = std::move(parentId);
    p.createdAt = createdAt;
    p.contentType = "image/jpeg";
    p.displayOrder = displayOrder;
    p.isPrimary = displayOrder == 0;
    p.finalized = true;
    // A drawn JPEG always decodes, so both size tiers are made from it.
    p.derived = std::make_shared<const DerivedObjects>([hue, width, height] { return seedPictureOf(hue, width, height); },
                                                       std::set<std::string>{"original", "medium", "thumb"});
    return p;
}

void PhotosApi::seed(const SeedOptions&) {
    // The demo member's timeline case: one photo per state of the check, and
    // one cleared only for its enhanced version (it is drawn as its original).
    const auto timelinePhoto = [](int i) { return demoId("photo", "timeline-case#" + std::to_string(i)); };
    deidResults_[timelinePhoto(0)] = Json{{"status", "clear"}, {"textRegions", 0}, {"variant", "original"}};
    deidResults_[timelinePhoto(1)] = Json{{"status", "text_found"}, {"textRegions", 2}, {"variant", "original"}};
    deidResults_[timelinePhoto(2)] = Json{{"status", "error"}, {"textRegions", 0}, {"variant", "original"}};
    deidResults_[timelinePhoto(3)] = Json{{"status", "pending"}, {"textRegions", 0}, {"variant", "original"}};
    deidResults_[timelinePhoto(4)] = Json{{"status", "clear"}, {"textRegions", 0}, {"variant", "enhanced"}};
    // The demo member's root canal case: its photos' addresses lapse soon.
    for (int i = 0; i < 2; ++i) shortLivedPhotos_.insert(demoId("photo", "molar-root-canal#" + std::to_string(i)));
    // Two case photos of Grace Liu's demo gallery.
    const std::string owner = demoMemberId("grace-liu");
    for (int i = 0; i < 2; ++i) {
        StoredPhoto p = drawnSeedPhoto("seed-photo-" + std::to_string(i + 1), owner, owner + "-gallery", i, i, 1200,
                                       900, clock_());
        const std::string id = p.id;
        photos_.photos.set(id, std::move(p));
    }
}

void PhotosApi::addRoleResolvers(AccessGate& gate) {
    gate.addReadRule("photo", [this](std::string_view photoId, std::string_view) {
        auto it = photos_.photos.find(std::string(photoId));
        if (it == photos_.photos.end() || !it->second.finalized) return ReadVerdict::missing();
        return ReadVerdict::as("photo parent", it->second.parentId);
    });
    // A parent the posts do not know (a member, a gallery, a case not made
    // yet) shows its photos to any member.
    gate.addReadRule("photo parent", [this](std::string_view parentId, std::string_view) {
        const std::string id(parentId);
        if (posts_.find(id) != nullptr || posts_.removedOwners.count(id)) return ReadVerdict::as("post", id);
        if (chats_.roomOfMessage(id)) return ReadVerdict::as("chat message", id);
        // A comment's image is read as the comment's post.
        if (const auto* comment = comments_.find(id)) return ReadVerdict::as("post", comment->value("postableId", ""));
        return ReadVerdict::allow();
    });
}

std::optional<std::string> PhotosApi::parentOwner(const std::string& parentId) const {
    if (parentId.empty()) return std::nullopt;
    if (members_.contains(parentId)) return parentId;
    // A member's gallery is that member's.
    static constexpr std::string_view kGallery = "-gallery";
    if (parentId.size() > kGallery.size() && parentId.ends_with(kGallery)) {
        const std::string member = parentId.substr(0, parentId.size() - kGallery.size());
        if (members_.contains(member)) return member;
    }
    if (const auto* post = posts_.find(parentId)) return post->value("ownerId", "");
    if (auto removed = posts_.removedOwners.find(parentId); removed != posts_.removedOwners.end()) return removed->second;
    if (const auto* comment = comments_.find(parentId)) return comment->value("creatorId", "");
    for (const auto& m : chats_.messages)
        if (m.record.value("id", "") == parentId) return m.record.value("creatorId", "");
    // A parent nothing else knows (a case not made yet) is its first uploader's.
    for (const auto& [id, photo] : photos_.photos)
        if (photo.parentId == parentId) return photo.ownerId;
    return std::nullopt;
}

bool PhotosApi::holdsParent(const std::string& parentId, const std::string& memberId) const {
    return parentOwner(parentId) == memberId;
}

void PhotosApi::addRoutes(Router& router) {
    const Access member = Access::member();
    const Access parentReader = Access::readerOf("photo parent", "id");
    router.addReading("POST", "/photos/batch/by_parents", member, [this](ApiRequest& r) { return byParents(r); });
    router.add("GET", "/photos/parent/:id/last", parentReader, [this](ApiRequest& r) { return lastOfParent(r); });
    router.add("GET", "/photos/parent/:id", parentReader, [this](ApiRequest& r) { return ofParent(r); });
    router.add("DELETE", "/photos/parent/:id", member, [this](ApiRequest& r) { return removeOfParent(r); });
    // The upload's steps run for every photo: undone from what they record.
    router.add("POST", "/photos/upload/request", member, [this](ApiRequest& r) { return requestUpload(r); });
    router.add("POST", "/photos/upload/:id/finalize", member, [this](ApiRequest& r) { return finalize(r); });
    router.add("GET", "/photos/:id", Access::readerOf("photo", "id"), [this](ApiRequest& r) { return one(r); });
    // Another member's private photo is 404 to both, as its read is.
    router.add("GET", "/photos/:id/deid-check", Access::readerOf("photo", "id"),
               [this](ApiRequest& r) { return deidCheck(r); });
    router.add("POST", "/photos/:id/export", Access::readerOf("photo", "id"),
               [this](ApiRequest& r) { return authorizeExport(r); });
    router.add("DELETE", "/photos/:id", member, [this](ApiRequest& r) { return removeOne(r); });
    router.add("PATCH", "/photos/actions/primary/:id", member, [this](ApiRequest& r) { return markPrimary(r); });
    router.add("PATCH", "/photos/actions/reorder", member, [this](ApiRequest& r) { return reorder(r); });
}

void PhotosApi::addStorageRoutes(Router& router) {
    router.add("PUT", "/storage/:id", Access::open(), [this](ApiRequest& r) { return putObject(r); });
    router.add("GET", "/storage/:id/:tier", Access::open(), [this](ApiRequest& r) { return getObject(r); });
}

std::int64_t PhotosApi::urlLifetimeOf(const std::string& path) const {
    static constexpr std::string_view kStorage = "/storage/";
    if (!path.starts_with(kStorage)) return urlLifetime_;
    const std::string id = path.substr(kStorage.size(), path.find('/', kStorage.size()) - kStorage.size());
    return shortLivedPhotos_.count(id) ? std::min(kShortUrlLifetime, urlLifetime_) : urlLifetime_;
}

std::string PhotosApi::sign(const std::string& method, const std::string& path, std::int64_t date) const {
    std::string text = method + "\n" + path + "\n" + basicIso(date) + "\n" + std::to_string(urlLifetimeOf(path));
    if (method == "GET") text += std::string("\n") + kReadCacheControl;
    return toHex(hmacSha256(signingKey_, text));
}

std::string PhotosApi::signedUrl(const std::string& method, const std::string& path) const {
    const std::int64_t now = clock_();
    std::string url = storageBaseUrl_() + path + "?x-goog-date=" + basicIso(now) +
                      "&x-goog-expires=" + std::to_string(urlLifetimeOf(path));
    if (method == "GET") url += "&response-cache-control=private%2C%20max-age%3D3600";  // kReadCacheControl, encoded
    return url + "&x-goog-signature=" + sign(method, path, now);
}

bool PhotosApi::signatureHolds(const ApiRequest& request) const {
    auto date = request.queryValue("x-goog-date");
    auto expires = request.queryValue("x-goog-expires");
    auto signature = request.queryValue("x-goog-signature");
    const std::int64_t lifetime = urlLifetimeOf(request.path);
    if (!date || !expires || !signature || *expires != std::to_string(lifetime)) return false;
    if (request.method == "GET" && request.queryValue("response-cache-control") != std::string(kReadCacheControl))
        return false;
    auto issued = fromBasicIso(*date);
    if (!issued || clock_() > *issued + lifetime || clock_() < *issued - 60) return false;
    const std::string expected = sign(request.method, request.path, *issued);
    return constantTimeEquals(expected, *signature);
}

Json PhotosApi::toJson(const StoredPhoto& p) const {
    Json j{{"id", p.id},
           {"createdAt", utcTimestamp(p.createdAt)},
           {"parentId", p.parentId},
           {"mimeType", p.contentType},
           {"isPrimary", p.isPrimary},
           {"displayOrder", p.displayOrder}};
    // An upload's tiers are known once made; a seed photo's before it is drawn
    // (hasObject settles what needs it).
    if (p.finalized) {
        j["url"] = signedUrl("GET", "/storage/" + p.id + "/original");
        Json urls = Json::object();
        for (const char* tier : {"thumb", "medium", "original"}) {
            if (p.hasObject(tier)) urls[tier] = signedUrl("GET", "/storage/" + p.id + "/" + tier);
        }
        j["urls"] = urls;
    }
    for (const auto& [k, v] : p.extra.items()) j[k] = v;
    addPhotoEnhancement(j, p, clock_(), [this](const std::string& path) { return signedUrl("GET", path); });
    return j;
}


ApiReply PhotosApi::requestUpload(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    for (const char* key : {"id", "parentId", "contentType", "cdtCode", "procedureStage", "toothNumber", "displayVariant"}) {
        fields.text(key, FieldKind::id);
    }
    fields.text("caption", 10000);
    fields.flag("isPrimary");
    fields.whole("displayOrder", -1000000, 1000000);
    if (!fields.ok()) return fields.refusal();
    auto id = bodyText(*body, "id");
    auto contentType = bodyText(*body, "contentType");
    if (!id || !contentType) return invalidRequest("id and contentType are required.");
    if (uploadTypes().count(platform::asciiLower(*contentType)) == 0) {
        return errorReply(422, "unsupported_image", "This file type can't be de-identified; export as JPEG.");
    }
    if (auto caption = bodyText(*body, "caption"); caption && platform::asciiLower(*caption).find("patient") != std::string::npos) {
        return possiblePhi("caption", "The caption may identify a patient. Remove it to post.");
    }
    if (const auto trigger = uploads_->settings().captionTrigger; !trigger.empty()) {
        if (auto caption = bodyText(*body, "caption"); caption && platform::asciiLower(*caption).find(trigger) != std::string::npos) {
            return possiblePhi("caption", "The caption may identify a patient. Remove it to post.");
        }
    }
    // Photos go under a parent only by its owner: a member's own photos and
    // gallery, a post's or comment's author, a chat message's sender (a
    // member of its room), and a parent nothing knows yet is its first
    // uploader's alone (a case's photos go up before the case).
    const std::string parentId = bodyText(*body, "parentId").value_or("");
    if (chats_.roomOfMessage(parentId)) {
        if (const auto outcome = request.readOutcome("chat message", parentId); outcome != AccessOutcome::allowed)
            return accessDenied(outcome);
    }
    if (const auto owner = parentOwner(parentId); owner && *owner != request.memberId) return forbidden();
    if (const auto* post = posts_.find(parentId)) {
        // A case's photos wait for the member's privacy attestation.
        if (post->value("postableType", "") == "case" && !attestations_.has(parentId)) {
            return errorReply(428, "attestation_required", "Confirm the privacy statement first.");
        }
    }
    StoredPhoto p;
    p.id = "photo-" + std::to_string(photos_.nextId.edit()++) + "-" + toHex(randomBytes(4));
    p.ownerId = request.memberId;
    p.parentId = parentId;
    p.createdAt = clock_();
    p.contentType = platform::asciiLower(*contentType);
    if (auto it = body->find("isPrimary"); it != body->end() && it->is_boolean()) p.isPrimary = it->get<bool>();
    if (auto it = body->find("displayOrder"); it != body->end() && it->is_number_integer()) {
        p.displayOrder = it->get<std::int64_t>();
    }
    for (auto [from, to] : {std::pair{"caption", "caption"}, std::pair{"cdtCode", "cdt_code"},
                            std::pair{"procedureStage", "procedure_stage"}, std::pair{"toothNumber", "tooth_number"},
                            std::pair{"displayVariant", "displayVariant"}}) {
        if (auto v = bodyText(*body, from)) p.extra[to] = *v;
    }
    const std::string path = "/storage/" + p.id;
    Json reply{{"photoId", p.id},
               {"signedUrl", signedUrl("PUT", path)},
               {"maxUploadBytes", maxUploadBytes()},
               {"requiredHeaders", Json{{"Content-Type", p.contentType}}}};
    const std::string photoId = p.id;
    photos_.photos.set(photoId, std::move(p));
    return jsonReply(reply);
}

ApiReply PhotosApi::putObject(ApiRequest& request) {
    if (!signatureHolds(request)) return errorReply(403, "signature_invalid", "The signed URL is not valid.");
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end() || it->second.finalized) return errorReply(403, "signature_invalid", "No upload.");
    auto type = request.headers.find("content-type");
    if (type == request.headers.end() || platform::asciiLower(type->second) != it->second.contentType) {
        return errorReply(403, "header_mismatch", "The required headers were not sent.");
    }
    if (static_cast<std::int64_t>(request.body.size()) > maxUploadBytes() || request.body.empty()) {
        return errorReply(403, "size_mismatch", "The object's size is not allowed.");
    }
    // Moved, not copied: this runs under the store's lock, and every other
    // request waits while megabytes are copied.
    photos_.photos.edit(it->first).objects["original"] = std::make_shared<const std::string>(std::move(request.body));
    return jsonReply(Json::object());
}

ApiReply PhotosApi::getObject(const ApiRequest& request) const {
    if (!signatureHolds(request)) return errorReply(403, "signature_invalid", "The signed URL is not valid.");
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end() || !it->second.finalized) return notFound();
    const auto object = it->second.object(request.param("tier"));
    if (!object) return notFound();
    const std::string type = request.param("tier") == "original" ? it->second.contentType : "image/jpeg";
    const std::string etag = "\"" + sha256Hex(*object).substr(0, 32) + "\"";
    auto seen = request.headers.find("if-none-match");
    ApiReply reply = seen != request.headers.end() && seen->second == etag ? objectReply("", type)
                                                                            : objectReply(*object, type);
    if (seen != request.headers.end() && seen->second == etag) reply.status = 304;
    reply.headers.push_back({"Cache-Control", kReadCacheControl});
    reply.headers.push_back({"ETag", etag});
    return reply;
}

ApiReply PhotosApi::finalize(const ApiRequest& request) {
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end()) return notFound();
    const StoredPhoto& p = it->second;
    if (p.ownerId != request.memberId) return forbidden();
    if (!p.hasObject("original")) return errorReply(409, "no_bytes", "Nothing was uploaded for this photo.");
    if (const auto width = uploads_->settings().refusedImageWidth; width && !p.finalized) {
        const auto& original = *p.objects.at("original");
        const auto header = platform::image::readHeader(platform::image::Bytes(original.begin(), original.end()));
        if (header && header->width == *width) {
            // The image itself is refused: the answer names no field.
            return jsonReply(Json{{"error", "possible_phi"},
                                  {"code", "possible_phi"},
                                  {"message", "This photo may show something that identifies a patient."},
                                  {"signals", Json::array({"patient_reference"})}},
                             422);
        }
    }
    if (!p.finalized) {
        StoredPhoto& changed = photos_.photos.edit(p.id);
        changed.finalized = true;
        changed.derived = deriveLater(*deriving_, changed.objects.at("original"), clock_(), enhance_);
    }
    return jsonReply(Json{{"url", signedUrl("GET", "/storage/" + p.id + "/original")}});
}

ApiReply PhotosApi::one(const ApiRequest& request) const {
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end() || !it->second.finalized) return notFound();
    return jsonReply(toJson(it->second));
}

ApiReply PhotosApi::removeOne(const ApiRequest& request) {
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end()) return notFound();
    if (it->second.ownerId != request.memberId && !holdsParent(it->second.parentId, request.memberId)) return forbidden();
    photos_.photos.erase(it->first);
    return jsonReply(Json::object());
}

ApiReply PhotosApi::ofParent(const ApiRequest& request) const {
    Json list = Json::array();
    for (const StoredPhoto* p : photos_.ofParent(request.param("id"))) list.push_back(toJson(*p));
    return jsonReply(list);
}

ApiReply PhotosApi::removeOfParent(const ApiRequest& request) {
    const auto photos = photos_.ofParent(request.param("id"));
    const bool mayClear = members_.isAdmin(request.memberId) || holdsParent(request.param("id"), request.memberId);
    for (const StoredPhoto* p : photos)
        if (p->ownerId != request.memberId && !mayClear) return forbidden();
    std::vector<std::string> ids;
    for (const StoredPhoto* p : photos) ids.push_back(p->id);
    for (const auto& id : ids) photos_.photos.erase(id);
    return jsonReply(Json{{"deleted", ids.size()}});
}

ApiReply PhotosApi::markPrimary(const ApiRequest& request) {
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end() || !it->second.finalized) return notFound();
    if (it->second.ownerId != request.memberId) return forbidden();
    // The cover among the member's own photos of that parent: another
    // uploader's stays as it is.
    const StoredPhoto chosen = it->second;
    std::vector<std::string> covers;
    for (const auto& [id, p] : photos_.photos)
        if (p.parentId == chosen.parentId && p.ownerId == chosen.ownerId && p.isPrimary) covers.push_back(id);
    for (const auto& id : covers) photos_.photos.edit(id).isPrimary = false;
    StoredPhoto& cover = photos_.photos.edit(chosen.id);
    cover.isPrimary = true;
    return jsonReply(toJson(cover));
}

ApiReply PhotosApi::reorder(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto parent = body->find("parentId");
    auto orders = body->find("photoOrders");
    if (parent == body->end() || !parent->is_string() || orders == body->end() || !orders->is_array()) {
        return invalidRequest("parentId and photoOrders are required.");
    }
    for (const StoredPhoto* p : photos_.ofParent(parent->get<std::string>()))
        if (p->ownerId != request.memberId) return forbidden();
    for (const auto& o : *orders) {
        auto id = o.find("photoId");
        auto order = o.find("displayOrder");
        if (!o.is_object() || id == o.end() || !id->is_string() || order == o.end() || !order->is_number_integer()) {
            return invalidRequest("Each order needs photoId and displayOrder.");
        }
        auto it = photos_.photos.find(id->get<std::string>());
        if (it == photos_.photos.end() || it->second.parentId != parent->get<std::string>()) return notFound();
        photos_.photos.edit(it->first).displayOrder = order->get<std::int64_t>();
    }
    Json updated = Json::array();
    for (const StoredPhoto* p : photos_.ofParent(parent->get<std::string>())) updated.push_back(toJson(*p));
    return jsonReply(Json{{"updatedPhotos", updated}});
}

ApiReply PhotosApi::byParents(const ApiRequest& request) const {
    if (auto tiers = request.queryValue("tiers"); tiers && !knownTiers(*tiers)) {
        return invalidRequest("tiers must name thumb, medium or original.");
    }
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto ids = body->find("parentIds");
    if (ids == body->end() || !ids->is_array()) return invalidRequest("parentIds must be a list of ids.");
    if (ids->size() > kMaxParentIds) return invalidRequest("At most 500 parentIds at a time.");
    for (const auto& id : *ids) {
        if (!id.is_string()) return invalidRequest("parentIds must be a list of ids.");
    }
    Json data = Json::object();
    for (const auto& id : *ids) {
        const std::string& key = id.get_ref<const std::string&>();
        // Parents the member may not read answer nothing, as parents without photos.
        if (!request.mayRead("photo parent", key)) continue;
        Json list = Json::array();
        for (const StoredPhoto* p : photos_.ofParent(key)) list.push_back(toJson(*p));
        if (auto record = members_.record(key)) {
            auto photo = record->find("photo");
            if (photo != record->end() && photo->is_object()) list.push_back(*photo);
        }
        if (!list.empty()) data[key] = list;
    }
    return jsonReply({{"data", data}});
}

ApiReply PhotosApi::lastOfParent(const ApiRequest& request) const {
    const auto stored = photos_.ofParent(request.param("id"));
    if (!stored.empty()) {
        auto latest = std::max_element(stored.begin(), stored.end(), [](const StoredPhoto* a, const StoredPhoto* b) {
            return a->createdAt < b->createdAt;
        });
        return jsonReply(toJson(**latest));
    }
    auto record = members_.record(request.param("id"));
    if (!record) return notFound("No photos for this owner.");
    auto photo = record->find("photo");
    if (photo == record->end() || !photo->is_object()) return notFound("No photos for this owner.");
    return jsonReply(*photo);
}

Json PhotosApi::deidResultOf(const StoredPhoto& photo) const {
    const char* drawn = photo.enhanceReadyAt ? "enhanced" : "original";
    auto it = deidResults_.find(photo.id);
    Json result = it != deidResults_.end() ? it->second
                                           : Json{{"status", "clear"}, {"textRegions", 0}, {"variant", drawn}};
    result["detector"] = "devserver";
    return result;
}

ApiReply PhotosApi::deidCheck(const ApiRequest& request) const {
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end() || !it->second.finalized) return notFound();
    // "refresh=true" runs the check again; the seeded results stay what they are.
    return jsonReply(deidResultOf(it->second));
}

namespace {

// The export's refusals carry "code", as the client reads them.
ApiReply exportRefusal(int status, const char* code, const char* message) {
    return jsonReply(Json{{"code", code}, {"message", message}}, status);
}

}  // namespace

ApiReply PhotosApi::authorizeExport(const ApiRequest& request) const {
    auto it = photos_.photos.find(request.param("id"));
    if (it == photos_.photos.end() || !it->second.finalized) return notFound();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::optional<bool> attested = fields.flag("attested");
    if (!fields.ok()) return fields.refusal();
    if (!exportsOn_) return exportRefusal(403, "watermarks_disabled", "");
    if (attested != true)
        return exportRefusal(403, "attestation_required", "Confirm that the photo holds no patient information.");
    const Json result = deidResultOf(it->second);
    const char* drawn = it->second.enhanceReadyAt ? "enhanced" : "original";
    if (result.value("status", "") != "clear" || result.value("variant", "") != drawn)
        return exportRefusal(409, "deid_not_clear", "This photo has not been cleared for export. Check it again.");
    return jsonReply(Json{{"authorized", true}, {"variant", drawn}});
}

std::vector<AreaSetting> PhotosApi::settings() {
    return {{"photo-exports", "QUORVANE_DEVSERVER_PHOTO_EXPORTS", "on",
             "on|off  off: POST /photos/:id/export refuses every export as turned off",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "off" ? "" : "photo exports are on or off";
             }},
            {"storage-url-lifetime", "QUORVANE_DEVSERVER_STORAGE_URL_LIFETIME", std::to_string(kUrlLifetime),
             "S  seconds a signed storage URL lasts (default 600)", [](const std::string& value) -> std::string {
                 char* end = nullptr;
                 const long long seconds = std::strtoll(value.c_str(), &end, 10);
                 if (value.empty() || *end != '\0' || seconds < 1 || seconds > 86400)
                     return "the storage URL lifetime must be a number of seconds from 1 to 86400";
                 return "";
             }}};
}

StorageAdmission PhotosApi::storageAdmission() {
    return [uploads = uploads_](const ApiRequest& request, std::optional<ApiReply>& refusal) -> std::shared_ptr<void> {
        auto put = std::make_shared<UploadControls::Put>(uploads->begin(request.method));
        if (put->refusal()) refusal = *put->refusal();
        return put;
    };
}

}  // namespace quorvane::devserver

#include "devserver/areas/watermarks/watermarks_api.h"

#include <cairo.h>

#include <algorithm>

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/drawn_png.h"
#include "platform/base/ascii.h"
#include "platform/image/image_codec.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

ApiReply marksUnavailable() { return jsonReply(Json{{"error", "watermarks_unavailable"}}, 503); }

ApiReply markPngReply(const std::string& bytes) {
    ApiReply reply;
    reply.body = bytes;
    reply.headers.push_back({"Content-Type", "image/png"});
    reply.headers.push_back({"Cache-Control", "private, max-age=3600"});
    return reply;
}

// A seeded logo drawn with cairo: a coloured round with a bar beside it, on
// a transparent ground.
std::string drawnMarkPng(int width, int height, double r, double g, double b) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_arc(cr, height / 2.0, height / 2.0, height / 2.0 - 2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, height + 8, height / 3.0, width - height - 12, height / 3.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png = pngOfSurface(surface);
    cairo_surface_destroy(surface);
    return png;
}

// Standard base64 with padding; nullopt for anything else.
std::optional<std::string> standardBase64Decode(std::string text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (char& c : text) {
        if (c == '-' || c == '_') return std::nullopt;
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return base64UrlDecode(text);
}

std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string trimmedText(const std::string& s) { return platform::asciiTrim(s); }

}  // namespace

std::string demoWatermarkId(std::string_view name) { return demoId("watermark", name); }

std::vector<AreaSetting> WatermarksApi::settings() {
    return {
        {"watermarks", "QUORVANE_DEVSERVER_WATERMARKS", "on",
         "on|unavailable  unavailable: every watermarks route answers 503 watermarks_unavailable",
         [](const std::string& v) {
             return v == "on" || v == "unavailable" ? std::string() : std::string("the watermarks are on or unavailable");
         }},
    };
}

WatermarksApi::WatermarksApi(AreaContext& context)
    : marks_(context.store.part<WatermarkStore>()),
      spaces_(context.store.part<SpaceStore>()),
      members_(context.store.part<MemberStore>()),
      storageBaseUrl_(context.storageBaseUrl),
      unavailable_(context.settings.value("watermarks", "on") == "unavailable") {}

void WatermarksApi::seed(const SeedOptions&) {
    // Dana Reyes owns the Implant Study Club; Marcus Chen owns the
    // Endodontics Forum, whose mark its members may already use and whose
    // seal they see locked.
    const std::string club = demoSpaceId("implant-study-club");
    StoredWatermark clubMark{demoWatermarkId("implant-study-club"), "Implant Study Club", club, club, false};
    clubMark.png = drawnMarkPng(240, 60, 0.2, 0.45, 0.4);
    marks_.marks.push_back(clubMark);
    const std::string endo = demoSpaceId("endo-forum");
    StoredWatermark endoMark{demoWatermarkId("endo-forum"), "Endodontics Forum", endo, endo, true};
    endoMark.png = drawnMarkPng(200, 80, 0.55, 0.25, 0.35);
    marks_.marks.push_back(endoMark);
    StoredWatermark seal{demoWatermarkId("endo-forum-seal"), "Endodontics Forum seal", endo, endo, false};
    seal.png = drawnMarkPng(120, 120, 0.3, 0.3, 0.6);
    seal.lockedReason = "not_approved";
    marks_.marks.push_back(seal);
    // The demo member's own marks: a logo and her handle.
    const std::string dana = demoMemberId(kDemoMemberName);
    StoredWatermark logo{demoWatermarkId("reyes-dental-logo"), "Reyes Dental", "", dana, false, "user"};
    logo.png = drawnMarkPng(320, 80, 0.22, 0.15, 0.75);
    marks_.marks.push_back(logo);
    StoredWatermark handle{demoWatermarkId("dana-handle"), "@drreyes", "", dana, false, "user", "text", "@drreyes"};
    marks_.marks.push_back(handle);
}

std::optional<std::size_t> WatermarksApi::placeOf(const std::string& id) const {
    for (std::size_t i = 0; i < marks_.marks.size(); ++i)
        if (marks_.marks[i].id == id) return i;
    return std::nullopt;
}

void WatermarksApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("watermark", [this](std::string_view id, std::string_view memberId)
                                          -> std::optional<std::vector<std::string>> {
        auto place = placeOf(std::string(id));
        if (!place) return std::nullopt;
        const StoredWatermark& m = marks_.marks[*place];
        std::vector<std::string> roles;
        if (m.ownerType == "user") {
            if (m.ownerId == memberId) roles.emplace_back("owner");
            return roles;
        }
        const StoredSpace* space = spaces_.find(m.spaceId);
        if (space != nullptr && spaces_.isManager(*space, std::string(memberId))) roles.emplace_back("manager");
        return roles;
    });
}

Json WatermarksApi::recordOf(const StoredWatermark& m, bool canApprove, bool usable) const {
    const bool own = m.ownerType == "user";
    Json out{{"id", m.id},
             {"name", m.name},
             {"url", m.png.empty() || !storageBaseUrl_ ? std::string() : storageBaseUrl_() + "/watermark-images/" + m.id},
             {"ownerType", m.ownerType},
             {"ownerId", m.ownerId},
             {"isSystem", false},
             {"source", own ? "own" : "space"},
             {"kind", m.kind},
             {"config", Json{{"opacity", 0.85}, {"scale", 0.22}, {"position", "bottom_right"}}},
             {"usable", usable},
             {"canApprove", canApprove}};
    if (m.kind == "text") out["text"] = m.text;
    if (!own) {
        out["spaceId"] = m.spaceId;
        if (const StoredSpace* space = spaces_.find(m.spaceId)) out["spaceName"] = space->name;
        out["approvedForMembers"] = m.approvedForMembers;
        if (!usable) out["reason"] = m.lockedReason;
    }
    return out;
}

Json WatermarksApi::visibleRecord(const StoredWatermark& m, const std::string& memberId) const {
    if (m.ownerType == "user") return m.ownerId == memberId ? recordOf(m, false, true) : Json();
    const StoredSpace* space = spaces_.find(m.spaceId);
    if (space == nullptr) return Json();
    if (spaces_.isManager(*space, memberId)) return recordOf(m, true, true);
    if (!space->hasMember(memberId)) return Json();
    if (m.approvedForMembers) return recordOf(m, false, true);
    if (!m.lockedReason.empty()) return recordOf(m, false, false);
    return Json();
}

ApiReply WatermarksApi::catalog(const ApiRequest& request) const {
    if (unavailable_) return marksUnavailable();
    Json out = Json::array();
    out.push_back(Json{{"id", "quorvane"},
                       {"name", "Quorvane mark"},
                       {"url", ""},
                       {"ownerType", "system"},
                       {"isSystem", true},
                       {"source", "quorvane"},
                       {"kind", "image"},
                       {"usable", true},
                       {"canApprove", false}});
    for (const StoredWatermark& m : marks_.marks)
        if (Json record = visibleRecord(m, request.memberId); !record.is_null()) out.push_back(std::move(record));
    Json body{{"watermarks", std::move(out)}, {"defaultWatermarkId", nullptr}};
    if (auto it = marks_.defaults.find(request.memberId); it != marks_.defaults.end()) body["defaultWatermarkId"] = it->second;
    return jsonReply(std::move(body));
}

ApiReply WatermarksApi::create(const ApiRequest& request) {
    if (unavailable_) return marksUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string kind = fields.requiredText("kind", FieldKind::id);
    // The owner is whoever sends it: a named owner type changes nothing.
    (void)fields.text("ownerType", FieldKind::id);
    auto text = fields.text("text", FieldKind::name);
    auto name = fields.text("name", FieldKind::name);
    auto png = fields.text("pngBase64", kMaxMarkPngBytes / 3 * 4 + 8);
    if (auto config = fields.object("config")) (void)config->text("position", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    StoredWatermark mark;
    mark.id = demoId("watermark", randomToken(12));
    mark.ownerType = "user";
    mark.ownerId = request.memberId;
    if (kind == "text") {
        const std::string words = trimmedText(text.value_or(""));
        if (words.empty()) return invalidField("text", "A text mark needs its text.");
        if (characterCount(words) > kMaxTextMarkCharacters) return invalidField("text", "A text mark holds at most 20 characters.");
        mark.kind = "text";
        mark.text = words;
        mark.name = words;
    } else if (kind == "image") {
        if (!png) return invalidField("pngBase64", "An image mark needs its PNG.");
        auto bytes = standardBase64Decode(*png);
        if (!bytes) return invalidField("pngBase64", "pngBase64 is not base64.");
        if (bytes->size() > kMaxMarkPngBytes) return invalidField("pngBase64", "That image is larger than 2 MB.");
        if (bytes->compare(0, 8, kPngSignature, 8) != 0) return invalidField("pngBase64", "Watermarks must be PNG files.");
        const platform::image::Bytes raw(bytes->begin(), bytes->end());
        auto header = platform::image::readHeader(raw);
        if (!header || header->format != platform::image::ImageFormat::png ||
            !platform::image::decodeRgbaAtWidth(raw, platform::image::kFullWidth, kMaxMarkPixels))
            return invalidField("pngBase64", "That PNG does not open, or has too many pixels.");
        mark.kind = "image";
        mark.png = std::move(*bytes);
        mark.name = name && !trimmedText(*name).empty() ? trimmedText(*name) : "Image mark";
    } else {
        return invalidField("kind", "\"kind\" is text or image");
    }
    marks_.marks.push_back(mark);
    return jsonReply(recordOf(mark, false, true), 201);
}

ApiReply WatermarksApi::remove(const ApiRequest& request) {
    if (unavailable_) return marksUnavailable();
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    const std::string id = marks_.marks[*place].id;
    marks_.marks.erase(*place);
    // Whoever had it as their default falls back on the built-in mark.
    std::vector<std::string> holders;
    for (const auto& [member, markId] : marks_.defaults)
        if (markId == id) holders.push_back(member);
    for (const std::string& member : holders) setMemberDefault(member, std::nullopt);
    return jsonReply(Json{{"id", id}, {"deleted", true}});
}

ApiReply WatermarksApi::setDefault(const ApiRequest& request) {
    if (unavailable_) return marksUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (!body->contains("watermarkId")) return invalidField("watermarkId", "\"watermarkId\" is a mark id or null");
    BodyFields fields(*body);
    auto id = fields.text("watermarkId", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (!id || *id == "quorvane") {
        setMemberDefault(request.memberId, std::nullopt);
        return jsonReply(Json{{"defaultWatermarkId", id ? Json(*id) : Json(nullptr)}});
    }
    auto place = placeOf(*id);
    const Json record = place ? visibleRecord(marks_.marks[*place], request.memberId) : Json();
    if (record.is_null()) return notFound();
    if (!record.value("usable", false)) return forbidden("You cannot use that mark yet.");
    setMemberDefault(request.memberId, *id);
    return jsonReply(Json{{"defaultWatermarkId", *id}});
}

void WatermarksApi::setMemberDefault(const std::string& memberId, const std::optional<std::string>& markId) {
    if (markId)
        marks_.defaults.set(memberId, *markId);
    else
        marks_.defaults.erase(memberId);
    members_.update(memberId, [&markId](Json& record) {
        record["defaultWatermarkId"] = markId ? Json(*markId) : Json(nullptr);
    });
}

ApiReply WatermarksApi::setApproval(const ApiRequest& request) {
    if (unavailable_) return marksUnavailable();
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto approved = body->find("approved");
    if (approved == body->end() || !approved->is_boolean()) return invalidField("approved", "\"approved\" is true or false");
    marks_.marks.edit(*place).approvedForMembers = approved->get<bool>();
    const StoredWatermark& m = marks_.marks[*place];
    return jsonReply(recordOf(m, true, true));
}

ApiReply WatermarksApi::image(const ApiRequest& request) const {
    if (unavailable_) return marksUnavailable();
    auto place = placeOf(request.param("id"));
    if (!place || marks_.marks[*place].png.empty()) return notFound();
    return markPngReply(marks_.marks[*place].png);
}

void WatermarksApi::addRoutes(Router& router) {
    router.add("GET", "/watermarks", Access::member(), [this](ApiRequest& r) { return catalog(r); });
    router.add("POST", "/watermarks", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("DELETE", "/watermarks/:id", Access::roleIn("watermark", "id", {"owner"}),
               [this](ApiRequest& r) { return remove(r); });
    router.add("PATCH", "/users/me/default-watermark", Access::member(), [this](ApiRequest& r) { return setDefault(r); });
    router.add("PATCH", "/watermarks/:id/approval", Access::roleIn("watermark", "id", {"manager"}).orAdmin(),
               [this](ApiRequest& r) { return setApproval(r); });
}

void WatermarksApi::addStorageRoutes(Router& router) {
    // A mark's image is what every card it is stamped on shows.
    router.add("GET", "/watermark-images/:id", Access::open(), [this](ApiRequest& r) { return image(r); });
}

}  // namespace quorvane::devserver

#include "devserver/areas/files/files_api.h"

#include <algorithm>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDocumentKinds[] = {"note", "letter", "export_card", "upload"};
constexpr const char* kDocumentSources[] = {"veska", "upload", "export"};
constexpr std::int64_t kMaxDocumentLimit = 100;

template <std::size_t N>
bool filesOneOf(const char* const (&values)[N], const std::string& text) {
    return std::any_of(std::begin(values), std::end(values), [&](const char* v) { return text == v; });
}

Json storedDocumentJson(const StoredDocument& d) {
    Json out{{"id", d.id},       {"kind", d.kind},
             {"title", d.title}, {"source", d.source},
             {"mime", d.kind == "export_card" ? Json("image/png") : Json("text/markdown")},
             {"size_bytes", d.body ? Json(static_cast<std::int64_t>(d.body->size())) : Json(nullptr)},
             {"case_id", d.caseId ? Json(*d.caseId) : Json(nullptr)},
             {"space_id", nullptr},
             {"deid_attested", d.kind == "export_card"},
             {"created_at", d.createdAt},
             {"body", d.body ? Json(*d.body) : Json(nullptr)}};
    return out;
}

bool documentMatches(const StoredDocument& d, const std::string& lowered) {
    if (lowered.empty()) return true;
    if (platform::asciiLower(d.title).find(lowered) != std::string::npos) return true;
    return d.body && platform::asciiLower(*d.body).find(lowered) != std::string::npos;
}

ApiReply filesUnavailable() { return errorReply(503, "files_unavailable", "Files are not available right now."); }

}  // namespace

std::string demoDocumentId(std::string_view name) { return demoId("document", name); }

std::vector<AreaSetting> DocumentsApi::settings() {
    return {{"files", "QUORVANE_DEVSERVER_FILES", "on",
             "on|503  the member's documents under /documents (503: every route answers files_unavailable)",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "503" ? "" : "the files are on or 503";
             }}};
}

DocumentsApi::DocumentsApi(AreaContext& context)
    : store_(context.store.part<FilesStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      unavailable_(context.settings.value("files", "on") == "503") {}

void DocumentsApi::seed(const SeedOptions&) {
    // The demo member's shelf: two notes, a referral letter and an export
    // card; Marcus Chen holds one note of his own.
    const std::int64_t now = clock_();
    struct Seeded {
        const char* name;
        const char* owner;
        const char* kind;
        const char* source;
        const char* title;
        std::optional<std::string> body;
        std::int64_t age;  // seconds before now
    };
    const Seeded seeds[] = {
        {"dana-reyes/implant-planning-note", "dana-reyes", "note", "veska", "Implant planning note",
         std::string("## Site 36\n\n- Bone height 11 mm\n- Narrow ridge: consider a 4.1 mm implant\n"), 3 * 86400},
        {"dana-reyes/referral-letter", "dana-reyes", "letter", "veska", "Referral to endodontics",
         std::string("Dear colleague,\n\nPlease assess tooth 46 for retreatment. The patient reports pain on "
                     "biting.\n\nKind regards,\nDana Reyes"),
         2 * 86400},
        {"dana-reyes/export-card", "dana-reyes", "export_card", "export", "Molar root canal card", std::nullopt,
         86400},
        {"dana-reyes/study-club-note", "dana-reyes", "note", "veska", "Study club questions",
         std::string("1. Which membrane for a buccal dehiscence?\n2. Healing time before loading?"), 3600},
        {"marcus-chen/own-note", "marcus-chen", "note", "veska", "Marcus's private note",
         std::string("Only Marcus reads this."), 7200},
    };
    for (const Seeded& s : seeds) {
        store_.documents.push_back({demoDocumentId(s.name), demoMemberId(s.owner), s.kind, s.source, s.title, s.body,
                                    std::nullopt, utcTimestamp(now - s.age)});
    }
}

std::optional<std::size_t> DocumentsApi::placeOf(std::string_view id) const {
    for (std::size_t i = 0; i < store_.documents.size(); ++i)
        if (store_.documents[i].id == id) return i;
    return std::nullopt;
}

void DocumentsApi::addRoleResolvers(AccessGate& gate) {
    // Only its owner sees a document; to anyone else it does not exist.
    gate.addReadRule("document", [this](std::string_view id, std::string_view member) {
        auto place = placeOf(id);
        if (!place || store_.documents[*place].ownerId != member) return ReadVerdict::missing();
        return ReadVerdict::allow();
    });
}

ApiReply DocumentsApi::list(const ApiRequest& request) const {
    if (unavailable_) return filesUnavailable();
    const auto kind = request.queryValue("kind");
    if (kind && !filesOneOf(kDocumentKinds, *kind))
        return invalidField("kind", "kind is one of note, letter, export_card or upload");
    std::int64_t limit = 50;
    if (auto text = request.queryValue("limit")) {
        std::size_t used = 0;
        try {
            limit = std::stoll(*text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text->size() || limit < 1 || limit > kMaxDocumentLimit)
            return invalidField("limit", "limit is a whole number from 1 to 100");
    }
    const std::string query = platform::asciiLower(request.queryValue("q").value_or(""));
    if (query.size() > kMaxTitleLength) return invalidField("q", "q is longer than 500 characters.");
    std::vector<const StoredDocument*> mine;
    for (const StoredDocument& d : store_.documents) {
        if (d.ownerId != request.memberId) continue;
        if (kind && d.kind != *kind) continue;
        if (!documentMatches(d, query)) continue;
        mine.push_back(&d);
    }
    // Newest first; the times are all written the same way.
    std::stable_sort(mine.begin(), mine.end(),
                     [](const StoredDocument* a, const StoredDocument* b) { return a->createdAt > b->createdAt; });
    Json out = Json::array();
    for (const StoredDocument* d : mine) {
        if (static_cast<std::int64_t>(out.size()) >= limit) break;
        out.push_back(storedDocumentJson(*d));
    }
    return jsonReply(Json{{"documents", std::move(out)}});
}

ApiReply DocumentsApi::create(const ApiRequest& request) {
    if (unavailable_) return filesUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string title = fields.requiredText("title", FieldKind::title);
    const std::string text = fields.requiredText("body");
    const std::string kind = fields.requiredText("kind", FieldKind::id);
    const std::string source = fields.requiredText("source", FieldKind::id);
    const auto caseId = fields.text("case_id", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (!filesOneOf(kDocumentKinds, kind)) return invalidField("kind", "kind is one of note, letter, export_card or upload");
    if (!filesOneOf(kDocumentSources, source)) return invalidField("source", "source is one of veska, upload or export");
    const std::int64_t n = ++store_.made.edit();
    StoredDocument d{demoDocumentId(request.memberId + "#" + std::to_string(n)),
                     request.memberId,
                     kind,
                     source,
                     title,
                     text,
                     caseId,
                     utcTimestamp(clock_())};
    store_.documents.push_back(d);
    return jsonReply(storedDocumentJson(d), 201);
}

ApiReply DocumentsApi::read(const ApiRequest& request) const {
    if (unavailable_) return filesUnavailable();
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    return jsonReply(storedDocumentJson(store_.documents[*place]));
}

ApiReply DocumentsApi::remove(const ApiRequest& request) {
    if (unavailable_) return filesUnavailable();
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    store_.documents.erase(*place);
    return jsonReply(Json{{"deleted", true}});
}

void DocumentsApi::addRoutes(Router& router) {
    router.add("GET", "/documents", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/documents", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/documents/:id", Access::readerOf("document", "id"), [this](ApiRequest& r) { return read(r); });
    router.add("DELETE", "/documents/:id", Access::readerOf("document", "id"),
               [this](ApiRequest& r) { return remove(r); });
}

}  // namespace quorvane::devserver

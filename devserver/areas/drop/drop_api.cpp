#include "devserver/areas/drop/drop_api.h"

#include <algorithm>
#include <set>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxBatchItems = 200;
constexpr std::size_t kMaxEditedFields = 50;

constexpr const char* kDropStatuses[] = {"proposed", "confirmed", "edited", "dismissed", "undone", "refused"};
// What an item may be retyped to: never a clinical image, a radiograph, a
// patient record or a refusal.
constexpr const char* kRetypeTargets[] = {"ce_certificate", "ce_transcript", "cv",       "job_posting",
                                          "practice_info",  "practice_compliance", "question", "case_text",
                                          "unknown"};

bool dropFiled(const StoredDropItem& item) { return item.status == "confirmed" || item.status == "edited"; }

std::string dropDestinationTable(const std::string& type) {
    if (type == "ce_certificate" || type == "ce_transcript") return "ce_entries";
    if (type.rfind("credential:", 0) == 0) return "credentials";
    if (type == "cv") return "profile";
    if (type == "job_posting") return "job_drafts";
    if (type == "practice_info" || type == "practice_compliance") return "practice";
    if (type == "question") return "assistant_questions";
    if (type == "case_text") return "case_drafts";
    return "";
}

Json dropItemJson(const StoredDropItem& d) {
    Json out{{"id", d.id},
             {"batch_id", d.batchId ? Json(*d.batchId) : Json(nullptr)},
             {"type", d.type},
             {"status", d.status},
             {"band", d.band ? Json(*d.band) : Json(nullptr)},
             {"type_confidence", d.typeConfidence ? Json(*d.typeConfidence) : Json(nullptr)},
             {"proposed", d.proposed},
             {"destination_table", d.destinationTable ? Json(*d.destinationTable) : Json(nullptr)},
             {"destination_id", d.destinationId ? Json(*d.destinationId) : Json(nullptr)},
             {"undoable", dropFiled(d)},
             {"created_at", d.createdAt},
             {"decided_at", d.decidedAt ? Json(*d.decidedAt) : Json(nullptr)}};
    if (!d.refusal.is_null()) out["refusal"] = d.refusal;
    return out;
}

ApiReply alreadyDecided() { return errorReply(409, "already_decided", "This item was already decided."); }

// The member's edits of proposed fields: text or numbers under short keys.
std::optional<Json> dropEdits(const Json& body, ApiReply& refusal) {
    auto it = body.find("fields");
    if (it == body.end() || it->is_null()) return Json::object();
    if (!it->is_object()) {
        refusal = invalidField("fields", "fields is an object of text or numbers");
        return std::nullopt;
    }
    if (it->size() > kMaxEditedFields) {
        refusal = invalidField("fields", "fields holds at most 50 entries");
        return std::nullopt;
    }
    for (auto f = it->begin(); f != it->end(); ++f) {
        const std::string name = "fields." + f.key();
        if (auto why = textKindFault(f.key(), FieldKind::id)) {
            refusal = invalidField(name, "the key " + *why);
            return std::nullopt;
        }
        if (f->is_string()) {
            if (auto why = textKindFault(f->get_ref<const std::string&>(), FieldKind::title)) {
                refusal = invalidField(name, name + " " + *why);
                return std::nullopt;
            }
        } else if (!f->is_number()) {
            refusal = invalidField(name, name + " is text or a number");
            return std::nullopt;
        }
    }
    return *it;
}

}  // namespace

std::string demoDropItemId(std::string_view name) { return demoId("drop-item", name); }
std::string demoDropBatchId(std::string_view name) { return demoId("drop-batch", name); }

DropInboxApi::DropInboxApi(AreaContext& context)
    : store_(context.store.part<DropStore>()), clock_(context.clock ? context.clock : Clock(systemNow)) {}

void DropInboxApi::seed(const SeedOptions&) {
    const std::int64_t now = clock_();
    const std::string dana = demoMemberId(kDemoMemberName);
    const std::string scan = demoDropBatchId("dana-reyes/monday-scan");
    const std::string renewal = demoDropBatchId("dana-reyes/license-renewal");
    auto item = [&](const char* name, std::optional<std::string> batch, const char* type, const char* band,
                    Json proposed, std::string owner = {}) {
        StoredDropItem d;
        d.id = demoDropItemId(name);
        d.ownerId = owner.empty() ? dana : owner;
        d.batchId = std::move(batch);
        d.type = type;
        d.status = "proposed";
        if (band) d.band = band;
        d.typeConfidence = std::string(band ? band : "") == "ready" ? 0.97 : 0.61;
        d.proposed = std::move(proposed);
        d.createdAt = utcTimestamp(now - 3600);
        return d;
    };
    // The Monday scan: a course certificate and a CV ready to file, and a
    // certificate whose hours were not read and whose date looks wrong.
    store_.items.push_back(item("dana-reyes/implant-course", scan, "ce_certificate", "ready",
                                Json{{"title", "Implant Surgery Update"},
                                     {"provider", "ADA CERP"},
                                     {"completed_on", "2026-11-14"},
                                     {"hours", 2.0},
                                     {"category", "clinical"}}));
    store_.items.push_back(item("dana-reyes/cv", scan, "cv", "ready",
                                Json{{"name", "Dana Reyes"},
                                     {"school", "UNC Adams School of Dentistry"},
                                     {"graduation_year", 2014},
                                     {"warnings", Json::array({"photo left out"})}}));
    store_.items.push_back(item("dana-reyes/infection-control", scan, "ce_certificate", "check",
                                Json{{"title", "Infection Control in the Dental Office"},
                                     {"provider", "State Dental Society"},
                                     {"completed_on", "1985-03-02"},
                                     {"category", "infection_control"}}));
    // The renewal packet: the license, ready, and a page nobody recognised.
    store_.items.push_back(item("dana-reyes/nc-license", renewal, "credential:state_license", "ready",
                                Json{{"license_number", "NC-12345"}, {"expires_on", "2027-01-31"}}));
    store_.items.push_back(item("dana-reyes/unknown-page", renewal, "unknown", "unknown",
                                Json{{"first_line", "Page 3 of 7"}}));
    // Sent on its own, without a batch.
    store_.items.push_back(item("dana-reyes/practice-hours", std::nullopt, "practice_info", "ready",
                                Json{{"practice_name", "Reyes Family Dentistry"}, {"phone", "919-555-0134"}}));
    // Refused: it held patient content.
    StoredDropItem refused = item("dana-reyes/patient-chart", std::nullopt, "refused", nullptr, Json::object());
    refused.status = "refused";
    refused.refusal = Json{{"code", "patient_content"},
                           {"message", "This looks like a patient record, so it was not kept."},
                           {"offer_start_case", true}};
    store_.items.push_back(std::move(refused));
    // Filed last week, and its CE entry changed since: undo is refused.
    StoredDropItem filed = item("dana-reyes/cpr-course", std::nullopt, "ce_certificate", "ready",
                                Json{{"title", "BLS for Healthcare Providers"}, {"hours", 3}});
    filed.status = "confirmed";
    filed.destinationTable = "ce_entries";
    filed.destinationId = demoId("ce-entry", filed.id);
    filed.decidedAt = utcTimestamp(now - 7 * 86400);
    store_.ceEntries.set(*filed.destinationId, StoredCeEntry{dana, filed.id, filed.proposed, true});
    store_.items.push_back(std::move(filed));
    // Marcus Chen's own inbox.
    store_.items.push_back(item("marcus-chen/endo-course", demoDropBatchId("marcus-chen/scan"), "ce_certificate",
                                "ready", Json{{"title", "Rotary Endodontics"}, {"hours", 4}},
                                demoMemberId("marcus-chen")));
}

std::optional<std::size_t> DropInboxApi::placeOf(std::string_view id) const {
    for (std::size_t i = 0; i < store_.items.size(); ++i)
        if (store_.items[i].id == id) return i;
    return std::nullopt;
}

void DropInboxApi::addRoleResolvers(AccessGate& gate) {
    // An item, and a batch, are read only by the member whose inbox holds
    // them; to anyone else they do not exist.
    gate.addReadRule("drop item", [this](std::string_view id, std::string_view member) {
        auto place = placeOf(id);
        if (!place || store_.items[*place].ownerId != member) return ReadVerdict::missing();
        return ReadVerdict::allow();
    });
    gate.addReadRule("drop batch", [this](std::string_view id, std::string_view member) {
        for (const StoredDropItem& d : store_.items)
            if (d.batchId && *d.batchId == id && d.ownerId == member) return ReadVerdict::allow();
        return ReadVerdict::missing();
    });
}

ApiReply DropInboxApi::inbox(const ApiRequest& request) const {
    const auto status = request.queryValue("status");
    if (status && std::find(std::begin(kDropStatuses), std::end(kDropStatuses), *status) == std::end(kDropStatuses))
        return invalidField("status", "status is one of proposed, confirmed, edited, dismissed, undone or refused");
    Json items = Json::array();
    for (const StoredDropItem& d : store_.items) {
        if (d.ownerId != request.memberId) continue;
        if (status && d.status != *status) continue;
        items.push_back(dropItemJson(d));
    }
    return jsonReply(Json{{"items", std::move(items)}});
}

void DropInboxApi::file(std::size_t place, const Json& edits) {
    StoredDropItem& d = store_.items.edit(place);
    for (auto f = edits.begin(); f != edits.end(); ++f) d.proposed[f.key()] = *f;
    d.status = edits.empty() ? "confirmed" : "edited";
    d.decidedAt = utcTimestamp(clock_());
    const std::string table = dropDestinationTable(d.type);
    d.destinationTable = table;
    d.destinationId = demoId(table, d.id);
    if (table == "ce_entries") store_.ceEntries.set(*d.destinationId, StoredCeEntry{d.ownerId, d.id, d.proposed, false});
}

ApiReply DropInboxApi::confirm(const ApiRequest& request) {
    const std::size_t place = *placeOf(request.param("id"));
    ApiReply refusal;
    Json edits = Json::object();
    if (!request.body.empty()) {
        auto body = readJsonObject(request, refusal);
        if (!body) return refusal;
        auto read = dropEdits(*body, refusal);
        if (!read) return refusal;
        edits = std::move(*read);
    }
    const StoredDropItem& d = store_.items[place];
    if (d.status != "proposed") return alreadyDecided();
    if (dropDestinationTable(d.type).empty())
        return errorReply(422, "needs_type", "Say what this is before filing it.");
    file(place, edits);
    const StoredDropItem& filed = store_.items[place];
    return jsonReply(Json{{"item", dropItemJson(filed)},
                          {"destination_table", *filed.destinationTable},
                          {"destination_id", *filed.destinationId},
                          {"route", nullptr}});
}

ApiReply DropInboxApi::retype(const ApiRequest& request) {
    const std::size_t place = *placeOf(request.param("id"));
    ApiReply refusal;
    auto body = readJsonObject(request, refusal);
    if (!body) return refusal;
    BodyFields fields(*body);
    const std::string type = fields.requiredText("type", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    const bool credential = type.rfind("credential:", 0) == 0 && type.size() > 11;
    if (!credential && std::find(std::begin(kRetypeTargets), std::end(kRetypeTargets), type) == std::end(kRetypeTargets))
        return invalidField("type", "an item cannot be retyped to this");
    if (store_.items[place].status != "proposed") return alreadyDecided();
    StoredDropItem& d = store_.items.edit(place);
    d.type = type;
    // A type the member chose still wants a look at its fields.
    d.band = type == "unknown" ? "unknown" : "check";
    return jsonReply(Json{{"item", dropItemJson(d)}});
}

ApiReply DropInboxApi::dismiss(const ApiRequest& request) {
    const std::size_t place = *placeOf(request.param("id"));
    if (store_.items[place].status != "proposed") return alreadyDecided();
    StoredDropItem& d = store_.items.edit(place);
    d.status = "dismissed";
    d.decidedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"item", dropItemJson(d)}});
}

ApiReply DropInboxApi::undo(const ApiRequest& request) {
    const std::size_t place = *placeOf(request.param("id"));
    const StoredDropItem& d = store_.items[place];
    if (!dropFiled(d)) return errorReply(409, "not_filed", "This item is not filed.");
    if (d.destinationId) {
        auto entry = store_.ceEntries.find(*d.destinationId);
        if (entry != store_.ceEntries.end() && entry->second.edited)
            return errorReply(409, "edited_since", "The filed record was changed since.");
        store_.ceEntries.erase(*d.destinationId);
    }
    StoredDropItem& undone = store_.items.edit(place);
    undone.status = "undone";
    undone.destinationTable.reset();
    undone.destinationId.reset();
    undone.decidedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"item", dropItemJson(undone)}});
}

ApiReply DropInboxApi::confirmBatch(const ApiRequest& request) {
    const std::string batch = request.param("id");
    ApiReply refusal;
    auto body = readJsonObject(request, refusal);
    if (!body) return refusal;
    BodyFields fields(*body);
    auto ids = fields.texts("item_ids", kMaxBatchItems, FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (!ids) return invalidField("item_ids", "item_ids is a list of item ids");
    Json results = Json::array();
    std::set<std::string> seen;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        const std::string& id = (*ids)[i];
        std::string result;
        auto place = placeOf(id);
        if (!seen.insert(id).second) {
            result = "duplicate";
        } else if (!place || store_.items[*place].ownerId != request.memberId || !store_.items[*place].batchId ||
                   *store_.items[*place].batchId != batch) {
            result = "not_found";
        } else if (store_.items[*place].status != "proposed") {
            result = "already_decided";
        } else if (store_.items[*place].band.value_or("") != "ready" ||
                   dropDestinationTable(store_.items[*place].type).empty()) {
            result = "not_ready";
        } else {
            file(*place, Json::object());
            result = "confirmed";
        }
        results.push_back(Json{{"index", i}, {"item_id", id}, {"result", result}});
    }
    return jsonReply(Json{{"results", std::move(results)}});
}

void DropInboxApi::addRoutes(Router& router) {
    router.add("GET", "/api/drop/inbox", Access::member(), [this](ApiRequest& r) { return inbox(r); });
    const Access owner = Access::readerOf("drop item", "id");
    router.add("POST", "/api/drop/items/:id/confirm", owner, [this](ApiRequest& r) { return confirm(r); });
    router.add("POST", "/api/drop/items/:id/retype", owner, [this](ApiRequest& r) { return retype(r); });
    router.add("POST", "/api/drop/items/:id/dismiss", owner, [this](ApiRequest& r) { return dismiss(r); });
    router.add("POST", "/api/drop/items/:id/undo", owner, [this](ApiRequest& r) { return undo(r); });
    router.add("POST", "/api/drop/batches/:id/confirm", Access::readerOf("drop batch", "id"),
               [this](ApiRequest& r) { return confirmBatch(r); });
}

}  // namespace quorvane::devserver

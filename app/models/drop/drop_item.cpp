#include "app/models/drop/drop_item.h"

#include <array>
#include <utility>

#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using json_fields::Json;

constexpr std::array<std::pair<DropItemType, std::string_view>, 14> kDropTypes{{
    {DropItemType::ceCertificate, "ce_certificate"},
    {DropItemType::ceTranscript, "ce_transcript"},
    {DropItemType::credential, "credential"},
    {DropItemType::cv, "cv"},
    {DropItemType::jobPosting, "job_posting"},
    {DropItemType::practiceInfo, "practice_info"},
    {DropItemType::practiceCompliance, "practice_compliance"},
    {DropItemType::question, "question"},
    {DropItemType::caseText, "case_text"},
    {DropItemType::clinicalImage, "clinical_image"},
    {DropItemType::radiograph, "radiograph"},
    {DropItemType::patientRecord, "patient_record"},
    {DropItemType::unknown, "unknown"},
    {DropItemType::refused, "refused"},
}};
constexpr std::array<std::string_view, 6> kDropStatuses{"proposed", "confirmed", "edited",
                                                        "dismissed", "undone", "refused"};
constexpr std::array<std::string_view, 3> kDropBands{"ready", "check", "unknown"};
constexpr std::array<std::string_view, 5> kDropRefusalCodes{"patient_content", "ssn_or_financial", "unsupported",
                                                            "too_large", "model_error"};
constexpr std::array<std::string_view, 6> kDropOutcomes{"confirmed",       "not_ready",
                                                        "not_found", "duplicate", "already_decided", "failed"};

template <class E, std::size_t N>
E dropParseWire(const std::array<std::string_view, N>& wires, std::string_view text, E fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (wires[i] == text) return static_cast<E>(i);
    return fallback;
}

const Json* dropKey(const Json& json, const char* key) { return json_fields::find(json, key); }

std::string dropText(const Json& json, const char* key) {
    return json_fields::lenientText(dropKey(json, key)).value_or("");
}

std::optional<platform::DateTime> dropTime(const Json& json, const char* key) {
    auto text = json_fields::lenientText(dropKey(json, key));
    if (!text) return std::nullopt;
    return platform::DateTime::parse(*text);
}

bool dropTrue(const Json& json, const char* key) {
    const Json* v = dropKey(json, key);
    return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

std::string_view dropWire(DropItemType type) { return kDropTypes[static_cast<std::size_t>(type)].second; }
std::string_view dropWire(DropItemStatus status) { return kDropStatuses[static_cast<std::size_t>(status)]; }
std::string_view dropWire(DropBand band) { return kDropBands[static_cast<std::size_t>(band)]; }
std::string_view dropWire(DropRefusalCode code) { return kDropRefusalCodes[static_cast<std::size_t>(code)]; }
std::string_view dropWire(DropBatchOutcome outcome) { return kDropOutcomes[static_cast<std::size_t>(outcome)]; }

DropItemStatus dropItemStatusFrom(std::string_view text) {
    return dropParseWire(kDropStatuses, text, DropItemStatus::proposed);
}
DropBand dropBandFrom(std::string_view text) { return dropParseWire(kDropBands, text, DropBand::check); }
DropRefusalCode dropRefusalCodeFrom(std::string_view text) {
    return dropParseWire(kDropRefusalCodes, text, DropRefusalCode::patientContent);
}
DropBatchOutcome dropBatchOutcomeFrom(std::string_view text) {
    return dropParseWire(kDropOutcomes, text, DropBatchOutcome::failed);
}

DropTypeReading dropItemTypeFrom(std::string_view text) {
    constexpr std::string_view kCredential = "credential:";
    if (text.substr(0, kCredential.size()) == kCredential) {
        DropTypeReading r{DropItemType::credential, std::nullopt};
        if (text.size() > kCredential.size()) r.credentialKind = std::string(text.substr(kCredential.size()));
        return r;
    }
    for (const auto& [type, wire] : kDropTypes)
        if (type != DropItemType::credential && wire == text) return {type, std::nullopt};
    return {};
}

DropRefusal DropRefusal::fromJson(const Json& json) {
    DropRefusal r;
    r.code = dropRefusalCodeFrom(dropText(json, "code"));
    r.message = json_fields::lenientText(dropKey(json, "message"));
    r.offerStartCase = dropTrue(json, "offer_start_case");
    return r;
}

DropItem DropItem::fromJson(const Json& json) {
    DropItem item;
    item.id = dropText(json, "id");
    item.batchId = dropText(json, "batch_id");
    const DropTypeReading type = dropItemTypeFrom(dropText(json, "type"));
    item.status = dropItemStatusFrom(dropText(json, "status"));
    item.typeConfidence = json_fields::lenientReal(dropKey(json, "type_confidence"));
    item.destinationTable = json_fields::lenientText(dropKey(json, "destination_table"));
    item.destinationId = json_fields::lenientText(dropKey(json, "destination_id"));
    item.undoable = dropTrue(json, "undoable");
    item.createdAt = dropTime(json, "created_at");
    item.decidedAt = dropTime(json, "decided_at");
    if (item.status == DropItemStatus::refused || type.type == DropItemType::refused) {
        item.type = DropItemType::refused;
        item.status = DropItemStatus::refused;
        const Json* refusal = dropKey(json, "refusal");
        if (refusal && refusal->is_object() && !refusal->empty()) {
            item.refusal = DropRefusal::fromJson(*refusal);
        } else {
            Json code = Json::object();
            if (const Json* c = dropKey(json, "refusal_code")) code["code"] = *c;
            item.refusal = DropRefusal::fromJson(code);
        }
        return item;
    }
    item.type = type.type;
    item.credentialKind = type.credentialKind;
    item.band = dropBandFrom(dropText(json, "band"));
    if (const Json* proposed = dropKey(json, "proposed"); proposed && proposed->is_object()) item.proposed = *proposed;
    return item;
}

DropBatchConfirmEntry DropBatchConfirmEntry::fromJson(const Json& json) {
    DropBatchConfirmEntry e;
    e.itemId = json_fields::lenientText(dropKey(json, "item_id"));
    e.result = dropBatchOutcomeFrom(dropText(json, "result"));
    // "index" is read by the backend's order and not kept.
    (void)json_fields::lenientInteger(dropKey(json, "index"));
    return e;
}

}  // namespace quorvane

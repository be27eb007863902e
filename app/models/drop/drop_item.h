#pragma once
// A document of the drop inbox as the backend classified it: its proposed
// type, destination and fields, its confidence band and batch, or the
// refusal that kept it out. Read leniently: a wrong type reads as absent or
// as the enumeration's fallback, never as a failure.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace quorvane {

enum class DropItemType {
    ceCertificate,
    ceTranscript,
    credential,
    cv,
    jobPosting,
    practiceInfo,
    practiceCompliance,
    question,
    caseText,
    clinicalImage,
    radiograph,
    patientRecord,
    unknown,
    refused,
};
enum class DropItemStatus { proposed, confirmed, edited, dismissed, undone, refused };
enum class DropBand { ready, check, unknown };
enum class DropRefusalCode { patientContent, ssnOrFinancial, unsupported, tooLarge, modelError };
enum class DropBatchOutcome { confirmed, notReady, notFound, duplicate, alreadyDecided, failed };
// The review's load state, and how a proposed field is shown and edited.
enum class DropLoad { loading, loaded, failed };
enum class DropFieldKind { text, date, number };

// The wire texts.
std::string_view dropWire(DropItemType type);
std::string_view dropWire(DropItemStatus status);
std::string_view dropWire(DropBand band);
std::string_view dropWire(DropRefusalCode code);
std::string_view dropWire(DropBatchOutcome outcome);

// Each compares the wire text exactly and falls back: status proposed, band
// check, refusal code patientContent, outcome failed.
DropItemStatus dropItemStatusFrom(std::string_view text);
DropBand dropBandFrom(std::string_view text);
DropRefusalCode dropRefusalCodeFrom(std::string_view text);
DropBatchOutcome dropBatchOutcomeFrom(std::string_view text);

// The type rule: "credential:" and a kind is a credential of that kind (none
// when the rest is empty); otherwise the value whose wire text matches,
// never the bare "credential"; anything else unknown.
struct DropTypeReading {
    DropItemType type = DropItemType::unknown;
    std::optional<std::string> credentialKind;
};
DropTypeReading dropItemTypeFrom(std::string_view text);

struct DropRefusal {
    DropRefusalCode code = DropRefusalCode::patientContent;
    std::optional<std::string> message;
    bool offerStartCase = false;
    static DropRefusal fromJson(const nlohmann::ordered_json& json);
    bool operator==(const DropRefusal&) const = default;
};

struct DropItem {
    std::string id;
    std::string batchId;
    DropItemType type = DropItemType::unknown;
    std::optional<std::string> credentialKind;
    DropItemStatus status = DropItemStatus::proposed;
    std::optional<DropBand> band;
    std::optional<double> typeConfidence;
    // Text keys to the values as sent, in the answer's order.
    nlohmann::ordered_json proposed = nlohmann::ordered_json::object();
    std::optional<std::string> destinationTable;
    std::optional<std::string> destinationId;
    std::optional<DropRefusal> refusal;
    bool undoable = false;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> decidedAt;

    static DropItem fromJson(const nlohmann::ordered_json& json);
    bool operator==(const DropItem&) const = default;
};

struct DropBatchConfirmEntry {
    std::optional<std::string> itemId;
    DropBatchOutcome result = DropBatchOutcome::failed;
    static DropBatchConfirmEntry fromJson(const nlohmann::ordered_json& json);
    bool operator==(const DropBatchConfirmEntry&) const = default;
};

}  // namespace quorvane

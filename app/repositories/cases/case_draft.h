#pragma once
// What the device keeps of Create Case work: the unfinished form of a
// member and the record of each case whose photos are still being sent.
// Both are JSON documents at version 1.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct CaseDraftPhoto {
    // The file's full local path; never empty.
    std::string path;
    std::optional<std::string> name;
    std::optional<std::string> mimeType;
    std::optional<std::string> stage;
    std::optional<std::string> caption;

    nlohmann::ordered_json toJson() const;
    // None for an entry without a non-empty path.
    static std::optional<CaseDraftPhoto> fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CaseDraftPhoto&) const = default;
};

struct CaseDraft {
    static constexpr int kVersion = 1;

    platform::DateTime savedAt;
    std::string description;
    std::optional<std::string> category;
    // The chosen code's and site's objects, kept as they are.
    std::shared_ptr<const nlohmann::ordered_json> cdtCode;
    std::shared_ptr<const nlohmann::ordered_json> site;
    std::vector<std::string> spaceIds;
    bool spacesTouched = false;
    bool published = false;
    bool featured = false;
    std::vector<CaseDraftPhoto> photos;
    int primaryIndex = 0;
    // The title the member typed ("title", with "titleEdited" true); none
    // while the title follows the procedure.
    std::optional<std::string> title;

    // Nothing worth offering again.
    bool isEmpty() const;

    // "savedAt" in UTC with "Z".
    nlohmann::ordered_json toJson() const;
    // None for another version, an unreadable "savedAt" or a document that
    // is not an object.
    static std::optional<CaseDraft> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const CaseDraft& a, const CaseDraft& b);
};

struct CaseUploadRecord {
    static constexpr int kVersion = 1;
    // 14 days.
    static constexpr std::int64_t kLifetimeSeconds = 1'209'600;

    std::string caseId;
    // When the record was first made; kept across rewrites.
    platform::DateTime savedAt;
    std::vector<CaseDraftPhoto> photos;
    int primaryIndex = 0;
    std::optional<std::string> cdtCode;
    std::optional<std::string> toothNumber;

    bool isExpired(const platform::Clock& clock = platform::Clock::system()) const;

    nlohmann::ordered_json toJson() const;
    static std::optional<CaseUploadRecord> fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CaseUploadRecord&) const = default;
};

}  // namespace quorvane

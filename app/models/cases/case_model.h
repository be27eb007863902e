#pragma once
// A clinical case: the post kind "case", with its photos, treatments and
// likes, its JSON both ways and its answers as a post.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/case_status.h"
#include "app/models/follow/follow_model.h"
#include "app/models/photo/photo_model.h"
#include "app/models/postable/postable.h"
#include "app/models/treatments/treatment_model.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct CaseFields {
    std::string id;
    std::string ownerId;
    std::string title;
    std::string description;
    std::optional<std::string> spaceId;
    // Every space of a multi-space creation; local only.
    std::optional<std::vector<std::string>> spaceIds;
    platform::DateTime createdAt;
    std::optional<CaseStatus> status;
    // The status text as received, or the stage status computed at creation;
    // local only.
    std::optional<std::string> statusRaw;
    bool published = false;
    bool featured = false;
    std::optional<std::string> preview;
    std::optional<std::string> shareLink;
    int primaryImageIndex = 0;
    std::optional<std::string> primaryCdtCode;
    std::optional<std::string> titleSuffix;
    std::optional<bool> titleIsDerived;
    std::optional<bool> statusOverride = false;
    std::vector<CaseTreatmentModel> caseTreatments;
    std::vector<PhotoModel> photos;
    std::vector<FollowModel> likes;
    bool isCaseDetailsFetched = false;
    int commentCount = 0;
    std::optional<std::string> shortId;
};

class CaseModel final : public Postable {
public:
    explicit CaseModel(CaseFields fields);

    // Throws json_fields::JsonTypeError when "id", "ownerId" or "title" is
    // not text or another key holds the wrong type. A missing or unreadable
    // "createdAt" reads as 15 days before `clock`'s now.
    static CaseModel fromJson(const nlohmann::ordered_json& json,
                              const platform::Clock& clock = platform::Clock::system());
    // The body of a case create or edit: every key, nulls written, the
    // creation time in UTC, "status" last.
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::vector<CaseTreatmentModel>> caseTreatments;
        std::optional<int> commentCount;
        std::optional<std::string> description;
        std::optional<bool> featured;
        std::optional<std::string> id;
        std::optional<bool> isCaseDetailsFetched;
        std::optional<std::vector<FollowModel>> likes;
        std::optional<std::vector<PhotoModel>> photos;
        std::optional<bool> published;
        std::optional<std::string> shortId;
        std::optional<std::string> spaceId;
        std::optional<CaseStatus> status;
        std::optional<std::string> statusRaw;
        std::optional<std::string> title;
        std::optional<bool> titleIsDerived;
    };
    // A value not given keeps the old one: no field can be cleared.
    CaseModel copyWith(Changes changes) const;

    struct MultiSpaceTemplate {
        platform::DateTime createdAt;
        std::string description;
        bool featured = false;
        std::string id;
        std::string ownerId;
        std::optional<std::string> primaryCdtCode;
        bool published = false;
        std::vector<std::string> spaceIds;
        std::optional<std::string> statusRaw;
        std::string title;
        std::optional<bool> titleIsDerived;
    };
    // The template case of a creation in several spaces: no space, no
    // status, no lists.
    static CaseModel forMultiSpaceCreation(MultiSpaceTemplate values);

    const CaseFields& fields() const { return f_; }

    // As a post.
    const std::string& id() const override { return f_.id; }
    const std::string& ownerId() const override { return f_.ownerId; }
    const std::optional<std::string>& spaceId() const override { return f_.spaceId; }
    PostKind postKind() const override { return PostKind::cases; }
    std::vector<std::string> favoriteUserIds() const override;
    // The first primary photo, else the first photo.
    std::optional<PhotoModel> postImage() const override;
    std::optional<std::string> postStatus() const override;
    std::optional<std::string> postDescription() const override { return f_.description; }
    std::optional<int> commentCount() const override { return f_.commentCount; }
    bool isDetailsFetched() const override { return f_.isCaseDetailsFetched; }

    const std::string& title() const { return f_.title; }
    const std::string& description() const { return f_.description; }
    const platform::DateTime& createdAt() const { return f_.createdAt; }
    const std::optional<CaseStatus>& status() const { return f_.status; }
    const std::optional<std::string>& statusRaw() const { return f_.statusRaw; }
    const std::optional<std::string>& primaryCdtCode() const { return f_.primaryCdtCode; }
    const std::optional<std::string>& shortId() const { return f_.shortId; }
    const std::vector<PhotoModel>& photos() const { return f_.photos; }
    const std::vector<CaseTreatmentModel>& caseTreatments() const { return f_.caseTreatments; }
    const std::vector<FollowModel>& likes() const { return f_.likes; }

    // The ids of the like records, in order.
    std::vector<std::string> followModelIds() const;
    // The primary code, then the photos' codes by photo time, without repeats.
    std::vector<std::string> distinctCdtCodes() const;

    // Lists compare by length only and a long description by its first
    // 1000 characters, so an in-place photo change compares equal: screens
    // must not use this to skip a change.
    friend bool operator==(const CaseModel& a, const CaseModel& b);
    std::size_t hashCode() const;

private:
    CaseFields f_;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::CaseModel> {
    std::size_t operator()(const quorvane::CaseModel& c) const { return c.hashCode(); }
};

#pragma once
// A comment on a case or an article. Its image and its likes are not part
// of its JSON: the controller attaches them after reading (the photo whose
// parent is the comment, the follows of kind comment).
#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/enums/comment_type.h"
#include "app/models/photo/photo_model.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct Comment {
    std::string id;
    std::string creatorId;
    std::string postableId;
    platform::DateTime createdAt;
    CommentType commentType = CommentType::unknown;
    std::optional<std::string> commentText;
    std::optional<std::string> parentId;
    std::optional<std::string> spaceId;
    std::optional<PhotoModel> photoModel;
    std::vector<std::string> likedUserIds;

    // Reads the camelCase keys only. "id", "creatorId" and "postableId" must
    // be text; the optional texts text or null; anything else throws
    // json_fields::JsonTypeError. A missing or unreadable "createdAt" reads
    // as 15 days before `clock`'s now; a parsed one is taken to UTC.
    static Comment fromJson(const nlohmann::ordered_json& json,
                            const platform::Clock& clock = platform::Clock::system());
    // The eight wire keys, absent values as null. The time always goes out
    // in UTC with "Z": a local time without a zone would be stored shifted
    // by the member's offset.
    nlohmann::ordered_json toJson() const;

    // Only the creator, the photo and the likes change; a value not given
    // keeps the old one.
    Comment copyWith(std::optional<std::string> newCreatorId = std::nullopt,
                     std::optional<PhotoModel> newPhoto = std::nullopt,
                     std::optional<std::vector<std::string>> newLikedUserIds = std::nullopt) const;

    bool isLikedBy(std::string_view memberId) const;

    bool operator==(const Comment& other) const;
};

// How an add ended.
class CommentAddOutcome {
public:
    enum class Value : std::uint8_t { posted, failed, postedWithoutImage };
    using enum Value;
    static constexpr std::size_t count = 3;

    constexpr CommentAddOutcome(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    std::string_view name() const noexcept;
    // "CommentAddOutcome.posted"
    std::string toString() const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, CommentAddOutcome value);

// Newest first; the order of comments made at the same moment is kept.
void sortNewestFirst(std::vector<Comment>& comments);

}  // namespace quorvane

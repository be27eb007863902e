#pragma once
// The kind of an in-app notification, with the phrase shown after the
// actor's name. Some kinds travel under a wire name of their own; both
// spellings are read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class NotificationType {
public:
    enum class Value : std::uint8_t {
        casePost,
        caseComment,
        caseLike,
        articlePost,
        articleComment,
        articleLike,
        textPost,
        follow,
        connectRequest,
        connectAccept,
        followBack,
        addedToChatGroup,
        directMessage,
        groupChatMessage,
        like,
        spaceJoinRequest,
        spaceJoinRequestApproved,
        spaceJoinRequestDenied,
        spaceMemberJoined,
        orgSeatsFull,
        cbdeFeedback,
        cbdeSubmission,
        cbdeCalibrationInvite,
        jobInterest,
        weeklyDigest,
        veskaDigest,
        unknown,
    };
    using enum Value;
    static constexpr std::size_t count = 27;

    constexpr NotificationType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    std::string_view actionText() const noexcept;
    // The wire name where the kind has one, else its name.
    std::string_view wireName() const noexcept;
    std::string toJson() const;
    // "NotificationType.follow"
    std::string toString() const;

    static const std::array<NotificationType, count>& values();
    // The first kind whose wire name or name equals the text; `unknown`
    // for anything else, and for null.
    static NotificationType fromJson(std::optional<std::string_view> text);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, NotificationType value);

}  // namespace quorvane

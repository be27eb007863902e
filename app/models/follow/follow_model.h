#pragma once
// One directed relation between a member and what the member attaches to: a
// follow between members, a like, a chat membership, a connect request or a
// referral edge.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class FollowKind {
public:
    enum class Value : std::uint8_t { user, chat, post, connect, comment, referral, unknown };
    using enum Value;
    static constexpr std::size_t count = 7;

    constexpr FollowKind(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // The wire form.
    std::string_view name() const noexcept;
    // The first kind whose name equals `text` exactly (no trimming, case
    // kept); anything else, none included, is unknown.
    static FollowKind fromJson(std::optional<std::string_view> text);

private:
    Value value_;
};

// What a read of followers is about; it only picks the road of the read and
// is never sent.
enum class FollowerTargetKind : std::uint8_t { postable, comment };

struct FollowModel {
    std::string id;
    std::string followerId;
    std::string followingId;
    FollowKind followType = FollowKind::unknown;

    // Needs text under "id", "followerId" and "followingId"; throws
    // json_fields::JsonTypeError otherwise. "followType" may be absent.
    static FollowModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const FollowModel&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::FollowModel> {
    std::size_t operator()(const quorvane::FollowModel& f) const { return f.hashCode(); }
};

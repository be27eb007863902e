#pragma once
// One opening on the job board, its five enumerations and the texts every
// board screen prints about a listing, so that they all word it alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/models/enums/job_position.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

class JobRole {
public:
    enum class Value : std::uint8_t { associate, specialist, hygienist, assistant, frontDesk, faculty, residency };
    using enum Value;
    static constexpr std::size_t count = 7;

    constexpr JobRole(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view wire() const noexcept;
    std::string_view label() const noexcept;
    // In declared order, the order menus offer them.
    static const std::array<JobRole, count>& values();
    // The value whose wire text equals `text` exactly; `associate` otherwise.
    static JobRole fromWire(std::optional<std::string_view> text);

private:
    Value value_;
};

class JobEmploymentType {
public:
    enum class Value : std::uint8_t { fullTime, partTime, contract, perDiem, temporary };
    using enum Value;
    static constexpr std::size_t count = 5;

    constexpr JobEmploymentType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view wire() const noexcept;
    std::string_view label() const noexcept;
    static const std::array<JobEmploymentType, count>& values();
    // `fullTime` when the text names no value.
    static JobEmploymentType fromWire(std::optional<std::string_view> text);

private:
    Value value_;
};

class JobWorkplace {
public:
    enum class Value : std::uint8_t { inPerson, hybrid, remote };
    using enum Value;
    static constexpr std::size_t count = 3;

    constexpr JobWorkplace(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view wire() const noexcept;
    std::string_view label() const noexcept;
    static const std::array<JobWorkplace, count>& values();
    // `inPerson` when the text names no value.
    static JobWorkplace fromWire(std::optional<std::string_view> text);

private:
    Value value_;
};

class JobPayPeriod {
public:
    enum class Value : std::uint8_t { hour, day, year };
    using enum Value;
    static constexpr std::size_t count = 3;

    constexpr JobPayPeriod(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view wire() const noexcept;
    // Worded to follow an amount: "an hour", "a day", "a year".
    std::string_view label() const noexcept;
    static const std::array<JobPayPeriod, count>& values();
    // None when the text names no value: a pay period has no default.
    static std::optional<JobPayPeriod> fromWire(std::optional<std::string_view> text);

private:
    Value value_;
};

class JobApplyMethod {
public:
    enum class Value : std::uint8_t { inApp, external };
    using enum Value;
    static constexpr std::size_t count = 2;

    constexpr JobApplyMethod(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view wire() const noexcept;
    std::string_view label() const noexcept;
    static const std::array<JobApplyMethod, count>& values();
    // `inApp` when the text names no value.
    static JobApplyMethod fromWire(std::optional<std::string_view> text);

private:
    Value value_;
};

// Whole dollars as "$45 to $60 an hour", "From $120,000 a year", "Up to
// $400 a day"; a year when no period is given. None when neither amount is.
std::optional<std::string> formatJobPay(std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum,
                                        std::optional<JobPayPeriod> period);

struct JobListing {
    std::string id;
    std::optional<std::string> posterId;
    std::optional<std::string> posterName;
    std::optional<std::string> spaceId;
    std::optional<std::string> spaceName;
    std::optional<std::string> practiceName;
    std::optional<std::string> organizationName;
    std::optional<std::string> title;
    JobRole role = JobRole::associate;
    std::optional<JobPosition> specialty;
    JobWorkplace workplace = JobWorkplace::inPerson;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> metroKey;
    std::optional<double> latitude;
    std::optional<double> longitude;
    JobEmploymentType employmentType = JobEmploymentType::fullTime;
    std::optional<std::int64_t> compensationMin;
    std::optional<std::int64_t> compensationMax;
    std::optional<JobPayPeriod> compensationPeriod;
    std::string description;
    JobApplyMethod applyMethod = JobApplyMethod::inApp;
    std::optional<std::string> applyUrl;
    std::string status = "open";
    bool isExpired = false;
    bool isFeatured = false;
    platform::DateTime expiresAt;
    platform::DateTime createdAt;
    bool viewerIsOwner = false;
    bool viewerCanModerate = false;
    bool viewerInterested = false;
    std::optional<std::int64_t> interestCount;
    std::optional<std::int64_t> networkNearbyCount;
    std::optional<std::int64_t> networkNearbyFewerThan;

    // Throws json_fields::JsonTypeError when "id" is missing or not text, or
    // a text or flag key holds another kind of value. Numbers, dates and the
    // specialty of the wrong kind count as absent; absent dates are `clock`'s
    // now.
    static JobListing fromJson(const nlohmann::ordered_json& json,
                               const platform::Clock& clock = platform::Clock::system());

    bool isOpen() const { return status == "open" && !isExpired; }
    bool isClosed() const { return status == "closed"; }
    bool isRemoved() const { return status == "removed"; }
    // "Removed by Quorvane", "Closed", "Expired" or "Open".
    std::string statusLabel() const;
    // The trimmed title, else a specialist's specialty, else the role.
    std::string headline() const;
    // "Austin, TX", "Austin, TX (hybrid)", "Remote (Austin, TX)", possibly "".
    std::string placeLabel() const;
    std::optional<std::string> compensationLabel() const {
        return formatJobPay(compensationMin, compensationMax, compensationPeriod);
    }
    // An exact count below 3 is never printed.
    std::optional<std::string> networkNearbyLabel() const;

    // The fields a screen's rebuild depends on; the rest do not take part.
    friend bool operator==(const JobListing& a, const JobListing& b) {
        return a.id == b.id && a.status == b.status && a.isExpired == b.isExpired &&
               a.viewerInterested == b.viewerInterested && a.interestCount == b.interestCount &&
               a.title == b.title && a.description == b.description && a.expiresAt == b.expiresAt;
    }
};

}  // namespace quorvane

#pragma once
// A practice, dental school or study club the about-you place step offers.
// Two hits are the same place when kind and id agree, whatever their names.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvane {

enum class PlaceKind { practice, school, studyClub };

struct PlaceHit {
    PlaceKind kind = PlaceKind::practice;
    std::string id;
    std::string name;
    std::optional<std::string> detail;  // the city-and-state line

    bool operator==(const PlaceHit& other) const { return kind == other.kind && id == other.id; }
};

struct PlaceHitHash {
    std::size_t operator()(const PlaceHit& hit) const noexcept;
};

// "City, ST", or the one that is there; none when both are blank.
std::optional<std::string> placeCityState(const std::optional<std::string>& city, const std::optional<std::string>& state);

}  // namespace quorvane

template <>
struct std::hash<quorvane::PlaceHit> : quorvane::PlaceHitHash {};

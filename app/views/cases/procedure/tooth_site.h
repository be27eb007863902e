#pragma once
// Where a procedure is charted: teeth by Universal number (1 to 32), a
// quadrant, an arch, or nowhere; which kind a category takes; and the name
// and class of each permanent tooth. Pure.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

enum class ToothSiteMode { tooth, quadrant, arch, none };

std::string_view toothSiteModeName(ToothSiteMode mode);

// Ascending runs of consecutive teeth within one arch (1-16, 17-32), as
// "#3-5, #8"; numbers outside both arches stand alone. Empty for no numbers.
std::string compactToothLabel(std::vector<int> numbers);

class ToothSiteSelection {
public:
    ToothSiteSelection(std::string value, std::string label, ToothSiteMode mode,
                       std::vector<std::string> additionalValues = {});

    // Throws std::invalid_argument for an empty set.
    static ToothSiteSelection teeth(const std::set<int>& numbers);
    // A quadrant ("UR", "UL", "LR", "LL") or arch ("upper", "lower", "both")
    // with its label.
    static ToothSiteSelection quadrant(const std::string& value);
    static ToothSiteSelection arch(const std::string& value);

    const std::string& value() const { return value_; }
    const std::string& label() const { return label_; }
    ToothSiteMode mode() const { return mode_; }
    const std::vector<std::string>& additionalValues() const { return additionalValues_; }

    std::vector<std::string> values() const;
    // The teeth of a tooth site (values that are not numbers skipped); empty
    // for any other mode.
    std::vector<int> toothNumbers() const;
    bool isMultiTooth() const { return !additionalValues_.empty(); }

    // "ToothSiteSelection(tooth: 3,4)"
    std::string toString() const;
    bool operator==(const ToothSiteSelection& other) const;
    std::size_t hashCode() const;

private:
    std::string value_;
    std::string label_;
    ToothSiteMode mode_;
    std::vector<std::string> additionalValues_;
};

std::ostream& operator<<(std::ostream& os, const ToothSiteSelection& site);

// The kind of site a procedure of the category takes; `code` matters only
// for periodontics, whose per-tooth codes take teeth.
ToothSiteMode toothSiteModeForCategory(std::string_view categoryId,
                                       std::optional<std::string_view> code = std::nullopt);

// The caption under the chart: "#8 · Upper-right central incisor" for one
// tooth, "#3, #4, #5 · 3 teeth" for several; none for no teeth.
std::optional<std::string> toothSelectionCaption(const std::vector<int>& teeth);
// The chart's hint while no tooth is chosen.
std::string toothChartHint(bool allowMultiple);
// Two arch rows from this width up, four stacked blocks below it.
inline constexpr int kToothChartArchLayoutWidth = 380;

enum class ToothClass { incisor, canine, premolar, molar };

// Trimmed, a whole number from 1 to 32.
bool isValidPermanentTooth(std::string_view text);
// "Upper-right third molar"; none for a text that is not a permanent tooth.
std::optional<std::string> anatomicalName(std::string_view text);
std::optional<ToothClass> classFor(std::string_view text);

// The chart's tooth outline of a cell w by h: a start point, then cubic
// segments (each two controls and an end) and lines, closed at the end.
struct ToothOutline {
    struct Point {
        double x = 0, y = 0;
    };
    struct Segment {
        bool curve = false;
        Point c1{}, c2{}, to{};
    };
    Point start{};
    std::vector<Segment> segments;
};
ToothOutline toothOutline(ToothClass toothClass, double w, double h);

}  // namespace quorvane

template <>
struct std::hash<quorvane::ToothSiteSelection> {
    std::size_t operator()(const quorvane::ToothSiteSelection& s) const { return s.hashCode(); }
};

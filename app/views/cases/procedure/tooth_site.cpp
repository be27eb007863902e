#include "app/views/cases/procedure/tooth_site.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "app/models/cdt/cdt_catalog.h"
#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {

namespace {

std::optional<int> wholeNumber(std::string_view raw) {
    const std::string text = platform::asciiTrim(raw);
    if (text.empty()) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

int archOf(int n) { return n >= 1 && n <= 16 ? 1 : n >= 17 && n <= 32 ? 2 : 0; }

std::string quadrantLabel(const std::string& value) { return "Quadrant " + value; }

std::string archLabel(const std::string& value) {
    if (value == "upper") return "Upper arch";
    if (value == "lower") return "Lower arch";
    if (value == "both") return "Both arches";
    return value;
}

struct ToothRow {
    const char* name;
    ToothClass cls;
};
// By position from the back of a quadrant.
constexpr ToothRow kToothRows[8] = {
    {"third molar", ToothClass::molar},        {"second molar", ToothClass::molar},
    {"first molar", ToothClass::molar},        {"second premolar", ToothClass::premolar},
    {"first premolar", ToothClass::premolar},  {"canine", ToothClass::canine},
    {"lateral incisor", ToothClass::incisor},  {"central incisor", ToothClass::incisor},
};

struct Anatomy {
    const char* quadrant;
    const ToothRow* row;
};

std::optional<Anatomy> anatomyOf(std::string_view text) {
    if (!isValidPermanentTooth(text)) return std::nullopt;
    const int n = *wholeNumber(text);
    // Universal numbering runs 1-8 upper right back to front, 9-16 upper
    // left front to back, 17-24 lower left back to front, 25-32 lower right
    // front to back.
    if (n <= 8) return Anatomy{"Upper-right", &kToothRows[n - 1]};
    if (n <= 16) return Anatomy{"Upper-left", &kToothRows[16 - n]};
    if (n <= 24) return Anatomy{"Lower-left", &kToothRows[n - 17]};
    return Anatomy{"Lower-right", &kToothRows[32 - n]};
}

}  // namespace

std::string_view toothSiteModeName(ToothSiteMode mode) {
    switch (mode) {
        case ToothSiteMode::tooth: return "tooth";
        case ToothSiteMode::quadrant: return "quadrant";
        case ToothSiteMode::arch: return "arch";
        case ToothSiteMode::none: return "none";
    }
    return "none";
}

std::string compactToothLabel(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty()) return {};
    std::string out;
    auto close = [&](int start, int end) {
        if (!out.empty()) out += ", ";
        out += "#" + std::to_string(start);
        if (end != start) out += "-" + std::to_string(end);
    };
    int start = numbers[0], end = numbers[0];
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == end + 1 && archOf(n) != 0 && archOf(n) == archOf(end)) {
            end = n;
            continue;
        }
        close(start, end);
        start = end = n;
    }
    close(start, end);
    return out;
}

ToothSiteSelection::ToothSiteSelection(std::string value, std::string label, ToothSiteMode mode,
                                       std::vector<std::string> additionalValues)
    : value_(std::move(value)), label_(std::move(label)), mode_(mode), additionalValues_(std::move(additionalValues)) {}

ToothSiteSelection ToothSiteSelection::teeth(const std::set<int>& numbers) {
    if (numbers.empty()) throw std::invalid_argument("numbers: a tooth selection names at least one tooth");
    std::vector<std::string> texts;
    for (int n : numbers) texts.push_back(std::to_string(n));
    std::string first = texts.front();
    texts.erase(texts.begin());
    std::string label = numbers.size() == 1 ? "Tooth #" + first
                                            : compactToothLabel(std::vector<int>(numbers.begin(), numbers.end()));
    return ToothSiteSelection(std::move(first), std::move(label), ToothSiteMode::tooth, std::move(texts));
}

ToothSiteSelection ToothSiteSelection::quadrant(const std::string& value) {
    return ToothSiteSelection(value, quadrantLabel(value), ToothSiteMode::quadrant);
}

ToothSiteSelection ToothSiteSelection::arch(const std::string& value) {
    return ToothSiteSelection(value, archLabel(value), ToothSiteMode::arch);
}

std::vector<std::string> ToothSiteSelection::values() const {
    std::vector<std::string> out{value_};
    out.insert(out.end(), additionalValues_.begin(), additionalValues_.end());
    return out;
}

std::vector<int> ToothSiteSelection::toothNumbers() const {
    std::vector<int> out;
    if (mode_ != ToothSiteMode::tooth) return out;
    for (const auto& v : values()) {
        if (auto n = wholeNumber(v)) out.push_back(*n);
    }
    return out;
}

std::string ToothSiteSelection::toString() const {
    std::string joined;
    for (const auto& v : values()) joined += (joined.empty() ? "" : ",") + v;
    return "ToothSiteSelection(" + std::string(toothSiteModeName(mode_)) + ": " + joined + ")";
}

bool ToothSiteSelection::operator==(const ToothSiteSelection& other) const {
    return mode_ == other.mode_ && label_ == other.label_ && value_ == other.value_ &&
           additionalValues_ == other.additionalValues_;
}

std::size_t ToothSiteSelection::hashCode() const {
    std::size_t h = std::hash<int>{}(static_cast<int>(mode_));
    auto mix = [&h](const std::string& s) { h = platform::hashCombine(h, std::hash<std::string>{}(s)); };
    mix(label_);
    for (const auto& v : values()) mix(v);
    return h;
}

std::ostream& operator<<(std::ostream& os, const ToothSiteSelection& site) { return os << site.toString(); }

ToothSiteMode toothSiteModeForCategory(std::string_view categoryId, std::optional<std::string_view> code) {
    if (categoryId == "periodontics") {
        // The per-tooth periodontal codes are the D4 codes charted per tooth.
        if (code && cdtCategoryForCode(*code) == "periodontics" && cdtCodeRequiresTooth(*code))
            return ToothSiteMode::tooth;
        return ToothSiteMode::quadrant;
    }
    for (std::string_view id : {"endodontics", "restorative", "prosth_implant", "prosth_fixed", "oral_surgery"}) {
        if (categoryId == id) return ToothSiteMode::tooth;
    }
    if (categoryId == "orthodontics" || categoryId == "prosth_removable") return ToothSiteMode::arch;
    return ToothSiteMode::none;
}

bool isValidPermanentTooth(std::string_view text) {
    auto n = wholeNumber(text);
    return n && *n >= 1 && *n <= 32;
}

std::optional<std::string> anatomicalName(std::string_view text) {
    auto a = anatomyOf(text);
    if (!a) return std::nullopt;
    return std::string(a->quadrant) + " " + a->row->name;
}

std::optional<ToothClass> classFor(std::string_view text) {
    auto a = anatomyOf(text);
    if (!a) return std::nullopt;
    return a->row->cls;
}

std::optional<std::string> toothSelectionCaption(const std::vector<int>& teeth) {
    if (teeth.empty()) return std::nullopt;
    if (teeth.size() == 1) {
        const std::string n = std::to_string(teeth[0]);
        return "#" + n + " · " + anatomicalName(n).value_or("#" + n);
    }
    std::string out;
    for (int n : teeth) out += (out.empty() ? "#" : ", #") + std::to_string(n);
    return out + " · " + std::to_string(teeth.size()) + " teeth";
}

std::string toothChartHint(bool allowMultiple) {
    return allowMultiple ? "Tap every tooth this procedure involves. Tap again to remove." : "Tap a tooth to tag this photo.";
}

ToothOutline toothOutline(ToothClass toothClass, double w, double h) {
    using P = ToothOutline::Point;
    ToothOutline out;
    P at{};
    auto line = [&](double x, double y) {
        at = {x * w, y * h};
        out.segments.push_back({false, {}, {}, at});
    };
    // A quadratic through control q to p is the cubic whose controls lie
    // two thirds of the way from each end towards q.
    auto quad = [&](double qx, double qy, double x, double y) {
        const P q{qx * w, qy * h}, p{x * w, y * h};
        const P c1{at.x + 2.0 / 3.0 * (q.x - at.x), at.y + 2.0 / 3.0 * (q.y - at.y)};
        const P c2{p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)};
        out.segments.push_back({true, c1, c2, p});
        at = p;
    };
    auto begin = [&](double x, double y) { out.start = at = {x * w, y * h}; };
    auto base = [&](double left, double right) {
        line(right, 0.85);
        quad(0.5, 0.98, left, 0.85);
    };
    switch (toothClass) {
        case ToothClass::incisor:
            begin(0.2, 0.1);
            quad(0.5, 0.02, 0.8, 0.1);
            base(0.15, 0.85);
            break;
        case ToothClass::canine:
            begin(0.5, 0.05);
            line(0.85, 0.3);
            line(0.85, 0.85);
            quad(0.5, 0.97, 0.15, 0.85);
            line(0.15, 0.3);
            break;
        case ToothClass::premolar:
            begin(0.18, 0.2);
            quad(0.32, 0.05, 0.5, 0.18);
            quad(0.68, 0.05, 0.82, 0.2);
            base(0.15, 0.85);
            break;
        case ToothClass::molar:
            begin(0.15, 0.22);
            quad(0.25, 0.08, 0.36, 0.22);
            quad(0.43, 0.1, 0.5, 0.22);
            quad(0.57, 0.1, 0.64, 0.22);
            quad(0.75, 0.08, 0.85, 0.22);
            base(0.12, 0.88);
            break;
    }
    return out;
}

}  // namespace quorvane

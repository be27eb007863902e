#include "devserver/areas/calibration/calibration_agreement.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quorvane::devserver {
namespace {

template <typename Units, typename Agree>
std::optional<double> shareOfPairs(const Units& units, Agree agree) {
    double sum = 0;
    int counted = 0;
    for (const auto& u : units) {
        if (u.size() < 2) continue;
        std::size_t agreeing = 0;
        std::size_t pairs = 0;
        for (std::size_t i = 0; i < u.size(); ++i)
            for (std::size_t j = i + 1; j < u.size(); ++j) {
                ++pairs;
                if (agree(u[i], u[j])) ++agreeing;
            }
        sum += static_cast<double>(agreeing) / static_cast<double>(pairs);
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return sum / counted;
}

}  // namespace

std::optional<double> krippendorffOrdinalAlpha(const OrdinalUnits& units) {
    // The values taken, in order, and the coincidence matrix over them: each
    // ordered pair of ratings of one case by different graders adds
    // 1 / (m - 1), m being the case's number of ratings.
    std::vector<double> values;
    for (const auto& u : units)
        if (u.size() >= 2) values.insert(values.end(), u.begin(), u.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const std::size_t k = values.size();
    if (k < 2) return std::nullopt;
    auto index = [&](double v) {
        return static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
    };
    std::vector<std::vector<double>> o(k, std::vector<double>(k, 0.0));
    for (const auto& u : units) {
        if (u.size() < 2) continue;
        const double weight = 1.0 / static_cast<double>(u.size() - 1);
        for (std::size_t i = 0; i < u.size(); ++i)
            for (std::size_t j = 0; j < u.size(); ++j)
                if (i != j) o[index(u[i])][index(u[j])] += weight;
    }
    std::vector<double> n(k, 0.0);
    double total = 0;
    for (std::size_t c = 0; c < k; ++c) {
        for (std::size_t d = 0; d < k; ++d) n[c] += o[c][d];
        total += n[c];
    }
    // The ordinal distance: the ratings lying between two values, halving
    // the two ends.
    auto delta2 = [&](std::size_t c, std::size_t d) {
        if (c > d) std::swap(c, d);
        double between = 0;
        for (std::size_t g = c; g <= d; ++g) between += n[g];
        const double x = between - (n[c] + n[d]) / 2.0;
        return x * x;
    };
    double observed = 0;
    double expected = 0;
    for (std::size_t c = 0; c < k; ++c)
        for (std::size_t d = 0; d < k; ++d) {
            const double w = delta2(c, d);
            observed += o[c][d] * w;
            expected += n[c] * n[d] * w;
        }
    if (expected <= 0) return std::nullopt;
    return 1.0 - (total - 1.0) * observed / expected;
}

std::optional<double> fleissKappa(const CategoricalUnits& units) {
    std::map<std::string, double> categoryTotals;
    double ratings = 0;
    double agreement = 0;
    int counted = 0;
    for (const auto& u : units) {
        if (u.size() < 2) continue;
        std::map<std::string, double> counts;
        for (const auto& v : u) counts[v] += 1;
        double squares = 0;
        for (const auto& [category, count] : counts) {
            squares += count * count;
            categoryTotals[category] += count;
        }
        const double m = static_cast<double>(u.size());
        agreement += (squares - m) / (m * (m - 1));
        ratings += m;
        ++counted;
    }
    if (counted == 0 || categoryTotals.size() < 2) return std::nullopt;
    const double observed = agreement / counted;
    double chance = 0;
    for (const auto& [category, count] : categoryTotals) chance += (count / ratings) * (count / ratings);
    return (observed - chance) / (1 - chance);
}

std::optional<double> shareOfEqualPairs(const CategoricalUnits& units) {
    return shareOfPairs(units, [](const std::string& a, const std::string& b) { return a == b; });
}

std::optional<double> shareOfPairsWithinOne(const OrdinalUnits& units) {
    return shareOfPairs(units, [](double a, double b) { return std::fabs(a - b) <= 1.0; });
}

std::optional<double> lowerMedian(std::vector<double> ratings) {
    if (ratings.empty()) return std::nullopt;
    std::sort(ratings.begin(), ratings.end());
    return ratings[(ratings.size() - 1) / 2];
}

}  // namespace quorvane::devserver

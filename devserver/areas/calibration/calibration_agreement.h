#pragma once
// Agreement among a round's graders on one rubric item: each unit is one
// case, holding the ratings its graders submitted. Ordinal items are read by
// Krippendorff's alpha with the ordinal metric, categorical items by Fleiss'
// kappa (each case weighed by its own number of ratings).
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

using OrdinalUnits = std::vector<std::vector<double>>;
using CategoricalUnits = std::vector<std::vector<std::string>>;

// None when no case holds two ratings or every rating is the same value.
std::optional<double> krippendorffOrdinalAlpha(const OrdinalUnits& units);
std::optional<double> fleissKappa(const CategoricalUnits& units);

// The mean over cases of two or more ratings of the share of their pairs
// that agree exactly (or, for ratings, within one point); none without such
// a case.
std::optional<double> shareOfEqualPairs(const CategoricalUnits& units);
std::optional<double> shareOfPairsWithinOne(const OrdinalUnits& units);

// The lower median of the ratings; none for no rating.
std::optional<double> lowerMedian(std::vector<double> ratings);

}  // namespace quorvane::devserver

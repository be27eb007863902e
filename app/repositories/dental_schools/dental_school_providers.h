#pragma once
// The one school list every picker filters, schools looked up by id, and
// the preloader the root keeps while a member is signed in.
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

inline constexpr int kDentalSchoolListLimit = 200;

// The first 200 schools, loaded once and kept; the pickers' Retry
// invalidates it.
extern const platform::FutureProvider<std::vector<DentalSchoolModel>> dentalSchoolsProvider;
// None at once for an empty id; none when the lookup fails. An answer (or a
// not-found) is kept for the container's life; a failure that may pass is
// not, so the next watch asks again.
extern const platform::FutureProviderFamily<std::optional<DentalSchoolModel>, std::string> dentalSchoolByIdCacheProvider;
// Loads nothing; a slot the root watches while a member is signed in.
extern const platform::FutureProvider<std::monostate> dentalSchoolPreloaderProvider;

}  // namespace quorvane

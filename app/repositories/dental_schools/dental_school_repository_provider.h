#pragma once
#include <memory>

#include "app/repositories/dental_schools/dental_school_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// Kept for the life of the container.
extern const platform::Provider<std::shared_ptr<DentalSchoolRepository>> dentalSchoolRepositoryProvider;

}  // namespace quorvane

#pragma once
// Every space of the platform for the administrators' directory, loaded
// whole in one request and decoded off the UI loop. Released when no screen
// watches it, so the directory loads afresh each time it is opened; every
// change is followed by a full reload (invalidate it).
#include <string>
#include <string_view>
#include <vector>

#include "app/models/admin/admin_space_model.h"
#include "platform/state/providers.h"

namespace quorvane {

extern const platform::FutureProvider<std::vector<AdminSpaceModel>> adminSpacesListProvider;

// The spaces under "data" of the answer, in its order; none for an empty
// answer or one without a "data" list. Throws for bytes that are not JSON
// and for any element that does not decode.
std::vector<AdminSpaceModel> decodeAdminSpaces(std::string_view bytes);

// "Failed to load admin spaces (HTTP 403): forbidden": the status (0 with
// no answer) and the answer's "error" text when it has one.
std::string adminSpacesLoadFailure(int status, std::string_view body);

}  // namespace quorvane

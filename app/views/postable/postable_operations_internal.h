#pragma once
// What the case and article operations of the post controller share: new
// photo records from picked files, ids, the time now (in UTC, as the client writes times) and direct reports.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/photo/picked_file.h"
#include "platform/sentry/event.h"

namespace quorvane::postable_ops {

platform::DateTime utcNow();

// A photo record of a picked file, not sent yet: a new id, the file's bytes
// (as readPickedFiles read them, off the window's thread), the neutral name for its 1-based position,
// the resolved type.
PhotoModel localPhotoOf(const PickedFile& file, std::vector<std::uint8_t> bytes, const std::string& parentId,
                        int position, bool isPrimary, std::int64_t displayOrder);

// Straight to the error-reporting client with the current stack trace.
void reportDirect(std::exception_ptr failure, const std::string& function, platform::sentry::Hint hint = {});

}  // namespace quorvane::postable_ops

#pragma once
// Readings of calibration answers that need no application model: the
// address a photo is shown from, and the name an exported document is saved
// under.
#include <optional>
#include <string>
#include <string_view>

#include "vorn/v1/cbde_service.pb.h"

namespace quorvane {

// `url` when it is set and not empty, else the "original" entry of `urls`;
// none when the photo has no address at all (it is left out).
std::optional<std::string> calibrationPhotoUrl(const vorn::v1::CalibrationPhoto& photo);

// The longest file name, in bytes, that an export is saved under.
inline constexpr std::size_t kMaxExportFileNameBytes = 128;

// Reduces a proposed file name to a safe base name: only the last path
// component, no control or direction-override characters, no "..", no
// leading dot or blank, at most kMaxExportFileNameBytes bytes (the extension
// is kept). Empty when nothing usable is left.
std::string safeFileBaseName(std::string_view proposed);

// The name the exported evidence is saved under: the response's `fileName`
// made safe, or "calibration-evidence." followed by the requested format
// when that is empty or nothing usable is left of it.
std::string exportFileName(const vorn::v1::ExportCalibrationRoundResponse& response, std::string_view requestedFormat);

}  // namespace quorvane

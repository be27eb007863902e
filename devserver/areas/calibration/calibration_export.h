#pragma once
// The evidence of a calibration round as a file: every grader's answer to
// every question of every anonymised case, graders numbered and no student
// named. CSV is written with libcsv, a cell that a spreadsheet would read as
// a formula led by "'"; PDF is drawn with cairo's PDF surface and Pango.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "devserver/areas/calibration/calibration_book.h"

namespace quorvane::devserver {

struct CalibrationEvidenceFile {
    std::string bytes;
    std::string fileName;
    std::string contentType;
};

// A cell as written: a leading "'" when it starts with "=", "+", "-" or "@".
std::string calibrationCsvCell(const std::string& text);
// `evidence` as the book's evidence gives it; `format` "csv" or "pdf".
CalibrationEvidenceFile calibrationEvidenceFile(const nlohmann::ordered_json& evidence, const std::string& format);
// The round's evidence for its admin, noted in the area's log; none with
// the refusal set for anyone else.
std::optional<CalibrationEvidenceFile> exportCalibrationEvidence(CalibrationBook& book, const std::string& member,
                                                                 const std::string& roundId, const std::string& format,
                                                                 std::optional<CalibrationRefusal>& refusal);

}  // namespace quorvane::devserver

#pragma once
// What an imported post's caption gives the Create Case page: a title that
// keeps the clinical words and drops what could name a patient, and the kinds
// of identifying detail the description still holds.
#include <string>
#include <vector>

namespace quorvane {

// The first caption line that still holds 3 letters or digits once e-mail
// addresses, mentions, names, birth dates, chart numbers, ages, hashtags,
// phone numbers and dates are taken out, tidied; at most 80 characters (a
// character is never split). Empty when no line qualifies.
std::string importedTitleFromCaption(const std::string& caption);

// Kinds of identifying detail, in the order the sentence names them.
enum class ImportedCaptionHint { mention, name, date, age, chartNumber, phone, email, patientWord };

// How the sentence names a hint ("an @mention", "a name", ...).
std::string importedCaptionHintLabel(ImportedCaptionHint hint);
// The hints found in `text`, in the order above.
std::vector<ImportedCaptionHint> importedCaptionHints(const std::string& text);
// "This caption has <labels>. Remove anything that could identify a
// patient."; empty for no hints.
std::string importedCaptionHintSentence(const std::vector<ImportedCaptionHint>& hints);

}  // namespace quorvane

#pragma once
// Something the member saves out of the app: a Markdown note with its
// document, file name and type.
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct SavedArtifact {
    enum class Kind { text };
    std::string title;
    std::string document;  // the Markdown text saved
    std::string fileName;
    std::vector<unsigned char> bytes;
    std::string mimeType;
    Kind kind = Kind::text;
    std::string noteText;  // the note trimmed
    std::optional<std::string> caseId;

    // The title trimmed ("Note" when blank); the file name from the case
    // title, the title and the time, with only safe characters.
    static SavedArtifact text(const std::string& text, const std::optional<std::string>& caseId,
                              const std::optional<std::string>& caseTitle, platform::DateTime createdAt,
                              const std::string& title);
};

}  // namespace quorvane

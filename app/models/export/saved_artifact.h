#pragma once
// Something the member saves out of the app: a rendered card (PNG) or a
// Markdown note with its document, file name and type.
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

enum class SavedArtifactKind { image, text };
// "image" or "text".
const char* toString(SavedArtifactKind kind);

class SavedArtifact {
public:
    using Kind = SavedArtifactKind;

    // A card: titled "Export card", "image/png", the caller's file name.
    static SavedArtifact image(std::vector<unsigned char> bytes, std::optional<std::string> caseId,
                               std::string fileName);
    // A note: the title trimmed ("Note" when blank), the Markdown document
    // and file name built from the case title and the time given.
    static SavedArtifact text(const std::string& body, const std::optional<std::string>& caseId,
                              const std::optional<std::string>& caseTitle, platform::DateTime time,
                              const std::string& title);

    const std::string& title() const { return title_; }
    const std::string& fileName() const { return fileName_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }
    const std::string& mimeType() const { return mimeType_; }
    Kind kind() const { return kind_; }
    // The note's body trimmed; none for a card.
    const std::optional<std::string>& markdown() const { return markdown_; }
    const std::optional<std::string>& caseId() const { return caseId_; }

private:
    SavedArtifact() = default;
    std::string title_;
    std::string fileName_;
    std::vector<unsigned char> bytes_;
    std::string mimeType_;
    Kind kind_ = Kind::text;
    std::optional<std::string> markdown_;
    std::optional<std::string> caseId_;
};

// "YYYY-MM-DD" from the time's own fields (the caller passes local time).
std::string formatArtifactDate(platform::DateTime time);
// Lower case, runs outside a-z0-9 made one "-", trimmed of "-", at most 48
// characters, cut at a hyphen where one falls inside.
std::string slugifyForFileName(const std::string& text);
// "quorvane-<slug of title and case title, or note>-<date>.md".
std::string buildArtifactFileName(const std::optional<std::string>& caseTitle, const std::string& title,
                                  platform::DateTime time);
// The heading, the case and date line and the trimmed body, ending in one
// line break.
std::string buildArtifactDocument(const std::string& body, const std::optional<std::string>& caseTitle,
                                  platform::DateTime time, const std::string& title);

}  // namespace quorvane

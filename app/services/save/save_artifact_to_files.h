#pragma once
// Saving a note into the member's own Files.
#include <optional>
#include <string>

#include "app/models/export/saved_artifact.h"
#include "app/models/files/document_model.h"
#include "platform/async/future.h"

namespace quorvane {

struct FilesSaveResult {
    bool ok = false;
    std::optional<std::string> documentId;
    std::optional<std::string> route;
    std::string message;
};

// A card is an export card; a note whose title speaks of a referral or a
// letter is a letter; any other note is a note.
ArtifactKind filesKindFor(const SavedArtifact& artifact);

class SaveArtifactToFiles {
public:
    virtual ~SaveArtifactToFiles() = default;
    virtual platform::Future<FilesSaveResult> save(SavedArtifact artifact) = 0;
};

}  // namespace quorvane

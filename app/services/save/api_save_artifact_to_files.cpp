#include "app/services/save/api_save_artifact_to_files.h"

#include <algorithm>
#include <cctype>

#include "app/services/files/files_document_store.h"

namespace quorvane {

ArtifactKind filesKindFor(const SavedArtifact& artifact) {
    if (artifact.kind() == SavedArtifactKind::image) return ArtifactKind::exportCard;
    std::string title = artifact.title();
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"referral", "letter", "refer "})
        if (title.find(word) != std::string::npos) return ArtifactKind::letter;
    return ArtifactKind::note;
}

platform::Future<FilesSaveResult> ApiSaveArtifactToFiles::save(SavedArtifact artifact) {
    if (!enabled_) co_return FilesSaveResult{.message = "Files are not available right now. Nothing was saved."};
    if (artifact.kind() != SavedArtifactKind::text)
        co_return FilesSaveResult{.message = "Export cards cannot be saved to Files yet."};
    std::optional<std::string> refusal;
    std::optional<DocumentModel> stored;
    try {
        auto saving = store_->saveDocument(artifact.markdown().value_or(""), artifact.caseId(), filesKindFor(artifact),
                                           artifact.title());
        stored = co_await std::move(saving);
    } catch (const FilesDocumentStoreException& e) {
        refusal = e.message;
    }
    if (refusal) co_return FilesSaveResult{.message = *refusal};
    co_return FilesSaveResult{.ok = true,
                              .documentId = stored->id,
                              .route = "/files",
                              .message = "Saved to your Files in Quorvane. Only you can see it."};
}

}  // namespace quorvane

#pragma once
// The one way other features put a text document into the member's Files
// (the artifact saver's Files destination): a blank body is refused before
// anything is sent, a blank title becomes "Untitled note", and a failed
// save is one sentence to show.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/api/files_api.h"
#include "app/models/files/document_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class FilesDocumentStoreException : public std::runtime_error {
public:
    explicit FilesDocumentStoreException(std::string message)
        : std::runtime_error("FilesDocumentStoreException: " + message), message(std::move(message)) {}
    std::string message;
};

class FilesDocumentStore {
public:
    explicit FilesDocumentStore(std::shared_ptr<FilesApi> api) : api_(std::move(api)) {}
    // The stored document; FilesDocumentStoreException when nothing was saved.
    platform::Future<DocumentModel> saveDocument(std::string body, std::optional<std::string> caseId,
                                                 ArtifactKind kind, std::string title);

private:
    std::shared_ptr<FilesApi> api_;
};

// Kept alive; watches filesApiProvider.
extern const platform::Provider<std::shared_ptr<FilesDocumentStore>> filesDocumentStoreProvider;

}  // namespace quorvane

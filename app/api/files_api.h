#pragma once
// The REST client of the member's Files ("/documents"): list, create, read
// and delete documents. A failed HTTP call, and an answer that cannot be
// read as documents, reach the caller as FilesApiException; nothing is
// reported or retried here.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/files/document_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class FilesApiException : public std::runtime_error {
public:
    FilesApiException(int status, std::string message);
    // The answer's status, 0 when no answer arrived.
    int status;
    std::string message;
};

class FilesApi {
public:
    // `api`: the shared REST client of the API base.
    explicit FilesApi(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}
    virtual ~FilesApi() = default;

    // At most 50, of the kind when given, matching the query trimmed when it
    // is not blank. A document that cannot be read is left out.
    virtual platform::Future<std::vector<DocumentModel>> listDocuments(std::optional<ArtifactKind> kind = std::nullopt,
                                                                       std::optional<std::string> query = std::nullopt);
    virtual platform::Future<DocumentModel> createDocument(std::string body, std::optional<std::string> caseId,
                                                           ArtifactKind kind, ArtifactSource source, std::string title);
    virtual platform::Future<DocumentModel> getDocument(std::string id);
    virtual platform::Future<void> deleteDocument(std::string id);

private:
    std::shared_ptr<platform::Vexo> api_;
};

// Kept alive; reads the shared REST client once.
extern const platform::Provider<std::shared_ptr<FilesApi>> filesApiProvider;

}  // namespace quorvane

#include "app/services/files/files_document_store.h"

#include "app/utils/unicode_text.h"
#include "platform/state/providers.h"

namespace quorvane {

platform::Future<DocumentModel> FilesDocumentStore::saveDocument(std::string body, std::optional<std::string> caseId,
                                                                 ArtifactKind kind, std::string title) {
    auto api = api_;
    const std::string text = text::trim(body);
    if (text.empty()) throw FilesDocumentStoreException("There is nothing to save.");
    std::string name = text::trim(title);
    if (name.empty()) name = "Untitled note";
    const ArtifactSource source = kind == ArtifactKind::exportCard ? ArtifactSource::export_ : ArtifactSource::veska;
    std::optional<int> failedStatus;
    std::optional<DocumentModel> saved;
    try {
        auto creating = api->createDocument(text, std::move(caseId), kind, source, name);
        saved = co_await std::move(creating);
    } catch (const FilesApiException& e) {
        failedStatus = e.status;
    }
    if (failedStatus)
        throw FilesDocumentStoreException(*failedStatus == 503 ? "Files are not available right now. Nothing was saved."
                                                               : "The document could not be saved. Nothing was saved.");
    co_return std::move(*saved);
}

const platform::Provider<std::shared_ptr<FilesDocumentStore>> filesDocumentStoreProvider(
    "filesDocumentStoreProvider",
    [](platform::Ref ref) { return std::make_shared<FilesDocumentStore>(ref.watch(filesApiProvider)); },
    platform::Lifetime::kept);

}  // namespace quorvane

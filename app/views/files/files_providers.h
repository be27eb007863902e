#pragma once
// The state of the Files page: the list of the member's documents, the
// kind filter, the search text and the fetch of one document. All are
// released when no screen watches them, so leaving the page drops the list
// and resets the filter and the search.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/files/document_model.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class MyFiles : public platform::AsyncNotifier<std::vector<DocumentModel>>,
                public std::enable_shared_from_this<MyFiles> {
public:
    // Watches the client, the filter and the search text: a change of
    // either fetches again.
    platform::Future<std::vector<DocumentModel>> build() override;
    // Fetches again, keeping the list on screen until the answer.
    platform::Future<void> refresh();
    // Takes the document off the list at once and deletes it; on failure
    // puts it back where it was in the list as it is then and answers the
    // sentence to show. Nothing on success.
    platform::Future<std::optional<std::string>> deleteDocument(std::string id);
};

class FilesKindFilter : public platform::Notifier<std::optional<ArtifactKind>> {
public:
    std::optional<ArtifactKind> build() override { return std::nullopt; }
    // The kind, or none when it was the filter already; answers the filter.
    std::optional<ArtifactKind> toggle(ArtifactKind kind);
};

class FilesSearchQuery : public platform::Notifier<std::string> {
public:
    std::string build() override { return {}; }
    void set(std::string text) { setState(std::move(text)); }
};

extern const platform::AsyncNotifierProvider<MyFiles> myFilesProvider;
extern const platform::NotifierProvider<FilesKindFilter> filesKindFilterProvider;
extern const platform::NotifierProvider<FilesSearchQuery> filesSearchQueryProvider;
// One document fetched afresh, by id.
extern const platform::FutureProviderFamily<DocumentModel, std::string> fileDocumentProvider;

}  // namespace quorvane

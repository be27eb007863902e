#include "app/views/files/files_providers.h"

#include <algorithm>

#include "app/api/files_api.h"
#include "platform/state/providers.h"

namespace quorvane {

platform::Future<std::vector<DocumentModel>> MyFiles::build() {
    std::shared_ptr<FilesApi> api = ref().watch(filesApiProvider);
    const std::optional<ArtifactKind> kind = ref().watch(filesKindFilterProvider);
    const std::string query = ref().watch(filesSearchQueryProvider);
    return api->listDocuments(kind, query);
}

platform::Future<void> MyFiles::refresh() {
    if (!mounted()) co_return;
    std::shared_ptr<FilesApi> api = ref().read(filesApiProvider);
    const std::optional<ArtifactKind> kind = ref().read(filesKindFilterProvider);
    const std::string query = ref().read(filesSearchQueryProvider);
    // The notifier of an ended build (or of an ended session) changes
    // nothing: setState checks that it is still mounted.
    auto self = shared_from_this();
    platform::AsyncValue<std::vector<DocumentModel>> next = platform::AsyncValue<std::vector<DocumentModel>>::loading();
    try {
        auto listing = api->listDocuments(kind, query);
        next = platform::AsyncValue<std::vector<DocumentModel>>::data(co_await std::move(listing));
    } catch (...) {
        next = platform::AsyncValue<std::vector<DocumentModel>>::error(std::current_exception());
    }
    self->setState(std::move(next));
}

platform::Future<std::optional<std::string>> MyFiles::deleteDocument(std::string id) {
    auto self = shared_from_this();
    std::shared_ptr<FilesApi> api = ref().read(filesApiProvider);
    std::vector<DocumentModel> before;
    if (mounted())
        if (const auto* list = state().valueOrNull()) before = *list;
    std::vector<DocumentModel> without;
    for (const DocumentModel& d : before)
        if (d.id != id) without.push_back(d);
    setValue(without);
    std::optional<int> failed;
    try {
        auto deleting = api->deleteDocument(id);
        co_await std::move(deleting);
    } catch (const FilesApiException& e) {
        failed = e.status;
    }
    if (!failed) co_return std::nullopt;
    if (!self->mounted()) co_return std::nullopt;
    // Back at its place among what the list holds now: before the first
    // document that followed it then and is still there.
    auto gone = std::find_if(before.begin(), before.end(), [&](const DocumentModel& d) { return d.id == id; });
    if (gone != before.end()) {
        std::vector<DocumentModel> now;
        if (const auto* list = self->state().valueOrNull()) now = *list;
        const bool back = std::any_of(now.begin(), now.end(), [&](const DocumentModel& d) { return d.id == id; });
        if (!back) {
            auto at = now.end();
            for (auto next = std::next(gone); next != before.end() && at == now.end(); ++next)
                at = std::find_if(now.begin(), now.end(), [&](const DocumentModel& d) { return d.id == next->id; });
            now.insert(at, *gone);
            self->setValue(std::move(now));
        }
    }
    co_return *failed == 503 ? std::string("Files are not available right now.")
                             : std::string("That document could not be deleted.");
}

std::optional<ArtifactKind> FilesKindFilter::toggle(ArtifactKind kind) {
    const std::optional<ArtifactKind> next = state() == kind ? std::nullopt : std::optional<ArtifactKind>(kind);
    setState(next);
    return next;
}

const platform::AsyncNotifierProvider<MyFiles> myFilesProvider("myFilesProvider");
const platform::NotifierProvider<FilesKindFilter> filesKindFilterProvider("filesKindFilterProvider");
const platform::NotifierProvider<FilesSearchQuery> filesSearchQueryProvider("filesSearchQueryProvider");
const platform::FutureProviderFamily<DocumentModel, std::string> fileDocumentProvider(
    "fileDocumentProvider", [](platform::Ref ref, std::string id) {
        return ref.read(filesApiProvider)->getDocument(std::move(id));
    });

}  // namespace quorvane

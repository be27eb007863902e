#pragma once
// What the saver's tests answer in place of the desktop and the backend: a
// save dialog that answers from a queue, a Files client that records what it
// stores, and a saver built over them.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/files_api.h"
#include "app/services/export/export_file_saver.h"
#include "app/services/files/files_document_store.h"
#include "app/services/save/api_save_artifact_to_files.h"
#include "app/services/save/artifact_saver.h"
#include "app/services/save/google_drive_uploader.h"

namespace save_test {

class AnsweredSaveDialog : public quorvane::SaveLocationDialog {
public:
    std::deque<std::optional<std::string>> paths;  // one per choose; none is a cancel
    bool replace = false;
    std::vector<quorvane::SaveLocationRequest> asked;
    std::vector<std::string> replaceAsked;
    platform::Future<std::optional<std::string>> choose(Gtk::Widget&, quorvane::SaveLocationRequest request) override {
        asked.push_back(request);
        std::optional<std::string> path;
        if (!paths.empty()) {
            path = paths.front();
            paths.pop_front();
        }
        return platform::makeReadyFuture(path);
    }
    platform::Future<bool> confirmReplace(Gtk::Widget&, std::string path) override {
        replaceAsked.push_back(path);
        return platform::makeReadyFuture(replace);
    }
};

class RecordingFilesApi : public quorvane::FilesApi {
public:
    RecordingFilesApi() : quorvane::FilesApi(nullptr) {}
    struct Created {
        std::string body;
        std::optional<std::string> caseId;
        quorvane::ArtifactKind kind = quorvane::ArtifactKind::note;
        std::string title;
    };
    std::vector<Created> created;
    std::optional<int> failStatus;
    bool hold = false;
    std::deque<platform::Promise<quorvane::DocumentModel>> held;
    platform::Future<quorvane::DocumentModel> createDocument(std::string body, std::optional<std::string> caseId,
                                                             quorvane::ArtifactKind kind, quorvane::ArtifactSource,
                                                             std::string title) override {
        created.push_back({body, caseId, kind, title});
        if (failStatus)
            return platform::Future<quorvane::DocumentModel>::failed(
                std::make_exception_ptr(quorvane::FilesApiException(*failStatus, "no")));
        quorvane::DocumentModel d;
        d.id = "doc-" + std::to_string(created.size());
        d.kind = kind;
        d.title = title;
        d.body = body;
        if (!hold) return platform::makeReadyFuture(d);
        held.emplace_back();
        return held.back().future();
    }
};

inline std::shared_ptr<quorvane::ArtifactSaverImpl> saverOver(std::shared_ptr<RecordingFilesApi> api, bool filesOn,
                                                              std::shared_ptr<AnsweredSaveDialog> dialog,
                                                              std::vector<std::string>* crumbs = nullptr) {
    return std::make_shared<quorvane::ArtifactSaverImpl>(quorvane::ArtifactSaverImpl::Parts{
        .files = std::make_shared<quorvane::ApiSaveArtifactToFiles>(
            std::make_shared<quorvane::FilesDocumentStore>(std::move(api)), filesOn),
        .googleDrive = std::make_shared<quorvane::GoogleDriveUploader>(),
        .fileSaver = nullptr,
        .saveLocation = std::move(dialog),
        .breadcrumb = [crumbs](const std::string& c) {
            if (crumbs) crumbs->push_back(c);
        }});
}

}  // namespace save_test

#pragma once
// A FilesApi that answers from a list a test holds, records each call, and
// can hold a delete until the test releases it.
#include <string>
#include <vector>

#include "app/api/files_api.h"

namespace files_test {

using quorvane::ArtifactKind;
using quorvane::DocumentModel;

class FakeFilesApi : public quorvane::FilesApi {
public:
    FakeFilesApi() : quorvane::FilesApi(nullptr) {}

    std::vector<DocumentModel> documents;
    std::vector<std::string> lists;  // "kind|query" of each list call
    std::optional<int> listStatus;   // a failure of every list
    std::optional<int> deleteStatus;
    std::optional<int> getStatus;
    bool holdDeletes = false;
    std::vector<std::string> deleted;

    platform::Future<std::vector<DocumentModel>> listDocuments(std::optional<ArtifactKind> kind,
                                                               std::optional<std::string> query) override {
        lists.push_back(std::string(kind ? kind->wire() : "") + "|" + query.value_or(""));
        if (listStatus) return failed<std::vector<DocumentModel>>(*listStatus);
        std::vector<DocumentModel> out;
        for (const auto& d : documents)
            if ((!kind || d.kind == *kind) && (!query || d.title.find(*query) != std::string::npos)) out.push_back(d);
        return platform::makeReadyFuture(out);
    }
    platform::Future<DocumentModel> getDocument(std::string id) override {
        if (getStatus) return failed<DocumentModel>(*getStatus);
        for (const auto& d : documents)
            if (d.id == id) return platform::makeReadyFuture(d);
        return failed<DocumentModel>(404);
    }
    platform::Future<void> deleteDocument(std::string id) override {
        deleted.push_back(id);
        if (holdDeletes) {
            held_.emplace_back();
            return held_.back().future();
        }
        if (deleteStatus) return failed<void>(*deleteStatus);
        return platform::makeReadyFuture();
    }
    // Answers the held deletes: with the failure status when set.
    void release() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& p : held) {
            if (deleteStatus) p.setError(std::make_exception_ptr(quorvane::FilesApiException(*deleteStatus, "no")));
            else p.setValue();
        }
    }

private:
    template <class T>
    static platform::Future<T> failed(int status) {
        return platform::Future<T>::failed(std::make_exception_ptr(quorvane::FilesApiException(status, "no")));
    }
    std::vector<platform::Promise<void>> held_;
};

inline DocumentModel document(std::string id, ArtifactKind kind, std::string title,
                              std::optional<std::string> body = std::nullopt) {
    DocumentModel d;
    d.id = std::move(id);
    d.kind = kind;
    d.title = std::move(title);
    d.body = std::move(body);
    return d;
}

}  // namespace files_test

#pragma once
// A photo service for provider tests: reads by id and by parent answer
// what the test put in, counting every call.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/repositories/gallery/gallery_repository.h"

namespace quorvane::testing {

class ScriptedPhotoGallery : public GalleryRepository {
public:
    platform::Future<std::optional<PhotoModel>> getPhotoById(std::string id) override {
        ++byIdCalls;
        if (failReads) return platform::makeFailedFuture<std::optional<PhotoModel>>(std::runtime_error("offline"));
        auto it = byId.find(id);
        return platform::makeReadyFuture(it == byId.end() ? std::optional<PhotoModel>() : it->second);
    }
    platform::Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string parent) override {
        ++byParentCalls;
        auto it = lastByParent.find(parent);
        return platform::makeReadyFuture(it == lastByParent.end() ? std::optional<PhotoModel>() : it->second);
    }
    platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel, std::optional<std::string>) override {
        return unused<std::optional<PhotoModel>>();
    }
    platform::Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel, UploadProgress, UploadOptions) override {
        return unused<PhotoUploadOutcome>();
    }
    platform::Future<std::vector<PhotoModel>> getPhotosByParent(std::string, bool) override {
        return unused<std::vector<PhotoModel>>();
    }
    platform::Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string>, std::optional<std::vector<ImageTier>>) override {
        return unused<std::map<std::string, std::vector<PhotoModel>>>();
    }
    platform::Future<void> deletePhoto(std::string, bool) override { return unused<void>(); }
    platform::Future<void> deletePhotosByParent(std::string) override { return unused<void>(); }
    platform::Future<PhotoModel> markPhotoAsPrimary(std::string) override { return unused<PhotoModel>(); }
    platform::Future<std::vector<PhotoModel>> reorderPhotos(std::string, std::vector<PhotoOrder>) override {
        return unused<std::vector<PhotoModel>>();
    }

    std::map<std::string, PhotoModel> byId;
    std::map<std::string, PhotoModel> lastByParent;
    bool failReads = false;
    int byIdCalls = 0;
    int byParentCalls = 0;

private:
    // Never answered: these tests do not use them.
    template <class T>
    static platform::Future<T> unused() {
        return platform::Promise<T>().future();
    }
};

}  // namespace quorvane::testing

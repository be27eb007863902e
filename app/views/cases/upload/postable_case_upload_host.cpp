#include "app/views/cases/upload/postable_case_upload_host.h"

#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

class PostableCaseUploadHost final : public CaseUploadHost {
public:
    explicit PostableCaseUploadHost(platform::ProviderContainer& container) : container_(container) {}

    void replaceInCase(const std::string& caseId, const std::string& localId,
                       const std::optional<PhotoModel>& stored) override {
        platform::notifier(container_, postableControllerProvider)->replaceCasePhoto(caseId, stored, localId);
    }
    platform::Future<void> refreshCase(std::string caseId) override {
        auto controller = platform::notifier(container_, postableControllerProvider);
        auto fetched = controller->fetchCaseById(std::move(caseId));
        return fetched.then([](bool) {});
    }
    void invalidateFeeds(const std::vector<std::string>& spaceIds) override {
        std::vector<std::optional<std::string>> spaces(spaceIds.begin(), spaceIds.end());
        const Invalidate invalidate = invalidatorOf(container_);
        if (!spaces.empty()) invalidateSpaceFeeds(invalidate, spaces);
        invalidatePersonalFeed(invalidate);
    }

private:
    platform::ProviderContainer& container_;
};

}  // namespace

std::shared_ptr<CaseUploadHost> postableCaseUploadHost(platform::ProviderContainer& container) {
    return std::make_shared<PostableCaseUploadHost>(container);
}

}  // namespace quorvane

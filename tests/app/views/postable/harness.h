#pragma once
// A state container whose repositories are the fakes, on a test loop.
#include <gtest/gtest.h>

#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "platform/state/providers.h"
#include "tests/app/views/postable/fake_backend.h"

namespace postable_fakes {

struct Harness {
    platform::TestEventLoop loop;
    Calls calls{&loop};
    std::shared_ptr<FakePosts> posts = std::make_shared<FakePosts>(calls);
    std::shared_ptr<FakeGallery> gallery = std::make_shared<FakeGallery>(calls);
    std::shared_ptr<FakeFollows> follows = std::make_shared<FakeFollows>(calls);
    std::shared_ptr<FakeComments> comments = std::make_shared<FakeComments>(calls);
    std::shared_ptr<FakeTreatments> treatments = std::make_shared<FakeTreatments>(calls);
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>(calls);
    std::shared_ptr<FakeAttestations> attestations = std::make_shared<FakeAttestations>(calls);
    std::shared_ptr<RecordingUploadQueue> queue = std::make_shared<RecordingUploadQueue>(calls);
    std::shared_ptr<RecordingAI> ai = std::make_shared<RecordingAI>(calls);
    std::unique_ptr<platform::ProviderContainer> container;

    explicit Harness(std::vector<platform::ProviderOverride> extra = {}) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(posts));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(gallery));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(follows));
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(comments));
        o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(treatments));
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(notifications));
        o.overrides.push_back(attestationRepositoryProvider.overrideWithValue(attestations));
        o.overrides.push_back(
            caseUploadQueueProvider.overrideWith([q = queue]() -> std::shared_ptr<CaseUploadQueue> { return q; }));
        o.overrides.push_back(aiServiceProvider.overrideWithValue(ai));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    ~Harness() {
        container.reset();
        posts->closeHeld();
        notifications->closeHeld();
        loop.runUntilIdle();
    }
    void idle() { loop.runUntilIdle(); }
    // Runs virtual time forward in steps until nothing is pending.
    void drain(platform::Duration step = std::chrono::milliseconds(10), int steps = 1000) {
        for (int i = 0; i < steps; ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() == 0) return;
            loop.advance(step);
        }
    }
    static PostablePage page(int n, std::vector<PostablePtr> posts, bool more) {
        return PostablePage{more, n, std::move(posts)};
    }
};

}  // namespace postable_fakes

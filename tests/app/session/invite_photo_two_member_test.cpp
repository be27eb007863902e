// The registration photo kept until its member signs in, across a change of
// member, with the session's steps as the wiring sets them: a photo kept for
// A is dropped unsent when B signs in first, goes up as A's own when A does,
// and sign-out empties the slot. The photo chosen at sign-up goes up right
// after its own sign-in, and a photo that cannot go up says so on the root
// messenger, offering the profile settings while signed in.
#include "tests/app/session/two_member_harness.h"

#include "app/config/router/records/route_locations.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/utils/storage.h"
#include "app/views/auth/invite_profile_photo_upload/invite_after_signup.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"

namespace quorvane::two_member {
namespace {

// The root messenger: what it was asked to show and hide.
class RecordingMessenger : public ScaffoldMessengerState {
public:
    bool mounted() const override { return true; }
    bool hasScaffold() const override { return true; }
    void removeAllSnackBars() override {}
    void showSnackBar(const std::string& text, platform::Duration) override { plain.push_back(text); }
    void showActionSnackBar(MessengerSnackBar bar) override { shown.push_back(std::move(bar)); }
    void hideCurrentSnackBar() override { ++hidden; }
    void showMaterialBanner(MessengerBanner) override {}
    void hideCurrentMaterialBanner() override {}
    std::vector<std::string> plain;
    std::vector<MessengerSnackBar> shown;
    int hidden = 0;
};

class InvitePhotoTwoMemberTest : public TwoMemberTest {
protected:
    // The harness's steps are the container's: the photo's go in before it is made.
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        addPendingInviteProfilePhotoSteps(*steps);
        return {inviteOpenProfileSettingsProvider.overrideWithValue(std::function<void()>([this] { ++settingsOpened; }))};
    }
    void SetUp() override {
        TwoMemberTest::SetUp();
        rootScaffoldMessengerKey.attach(&messenger);
    }
    void TearDown() override {
        rootScaffoldMessengerKey.detach(&messenger);
        PendingInviteProfilePhoto::clear();
        TwoMemberTest::TearDown();
    }
    static PickedFile lakePhoto() {
        return PickedFile::inMemory("/home/rosa/Pictures/me at the lake.jpg", {0xff, 0xd8, 0xff, 0xd9}, "image/jpeg");
    }
    RecordingMessenger messenger;
    int settingsOpened = 0;
    void keepFor(const std::string& member) {
        auto kept = PendingInviteProfilePhoto::remember(
            PickedFile::inMemory("/home/rosa/Pictures/me at the lake.jpg", {0xff, 0xd8, 0xff, 0xd9}, "image/jpeg"),
            "  " + member + " ");
        loop.runUntilIdle();
        ASSERT_TRUE(kept.isReady());
        ASSERT_TRUE(kept.get());
        ASSERT_TRUE(PendingInviteProfilePhoto::holdsPhoto());
    }
};

TEST_F(InvitePhotoTwoMemberTest, APhotoKeptForAIsDroppedUnsentWhenBSignsInFirst) {
    signOut();
    keepFor(kMemberA);
    signIn(kMemberB);
    settleFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(PendingInviteProfilePhoto::holdsPhoto());
    EXPECT_TRUE(gallery->uploaded.empty()) << "B never receives A's photo";

    signOut();
    signIn(kMemberA);
    settleFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(gallery->uploaded.empty()) << "and it is gone for A too";
}

TEST_F(InvitePhotoTwoMemberTest, APhotoKeptForAGoesUpAsAsOwnWhenASignsIn) {
    signOut();
    keepFor(kMemberA);
    signIn(kMemberA);
    ASSERT_TRUE(settleOpen([&] { return !gallery->uploaded.empty(); }));
    ASSERT_EQ(gallery->uploaded.size(), 1u);
    const PhotoModel& sent = gallery->uploaded.front();
    EXPECT_EQ(sent.parentId, std::optional<std::string>(kMemberA));
    EXPECT_TRUE(sent.isPrimary);
    EXPECT_EQ(sent.name, std::optional<std::string>("photo_1.jpg")) << "the file's own name stays on the device";
    EXPECT_EQ(sent.mimeType, std::optional<std::string>("image/jpeg"));
    EXPECT_FALSE(PendingInviteProfilePhoto::holdsPhoto());
}

TEST_F(InvitePhotoTwoMemberTest, SignOutEmptiesTheSlot) {
    signIn(kMemberA);
    keepFor(kMemberB);
    signOut();
    EXPECT_FALSE(PendingInviteProfilePhoto::holdsPhoto());
    signIn(kMemberB);
    settleFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(gallery->uploaded.empty());
}

TEST_F(InvitePhotoTwoMemberTest, TheChosenPhotoGoesUpAfterTheSignUpsOwnSignIn) {
    auto up = inviteUploadSelectedProfilePhoto(*container, lakePhoto(), kMemberA);
    ASSERT_TRUE(settleOpen([&] { return up.isReady(); }));
    ASSERT_EQ(gallery->uploaded.size(), 1u);
    EXPECT_EQ(gallery->uploaded.front().parentId, std::optional<std::string>(kMemberA));
    EXPECT_TRUE(gallery->uploaded.front().isPrimary);
    EXPECT_TRUE(messenger.shown.empty()) << "nothing to tell";

    auto none = inviteUploadSelectedProfilePhoto(*container, std::nullopt, kMemberA);
    ASSERT_TRUE(settleOpen([&] { return none.isReady(); }));
    EXPECT_EQ(gallery->uploaded.size(), 1u) << "no photo, no upload";
    EXPECT_TRUE(messenger.shown.empty());
}

TEST_F(InvitePhotoTwoMemberTest, APhotoThatCannotGoUpSaysSoAndOffersTheProfileSettings) {
    gallery->uploadFails.insert("photo_1.jpg");
    auto up = inviteUploadSelectedProfilePhoto(*container, lakePhoto(), kMemberA);
    ASSERT_TRUE(settleOpen([&] { return up.isReady(); }));
    ASSERT_EQ(messenger.shown.size(), 1u);
    const MessengerSnackBar& bar = messenger.shown.front();
    EXPECT_EQ(bar.text, "Your account was created, but your profile photo could not be uploaded.");
    EXPECT_TRUE(bar.persistent) << "it waits for the member";
    EXPECT_EQ(bar.actionLabel, "Profile settings");
    EXPECT_EQ(messenger.hidden, 1) << "the one showing goes first";
    ASSERT_TRUE(bar.onAction);
    bar.onAction();
    EXPECT_EQ(settingsOpened, 1);

    // A kept photo that cannot go up after the member's own sign-in says the same.
    signOut();
    keepFor(kMemberA);
    signIn(kMemberA);
    ASSERT_TRUE(settleOpen([&] { return messenger.shown.size() == 2; }));
    EXPECT_EQ(messenger.shown.back().text, "Your account was created, but your profile photo could not be uploaded.");
    EXPECT_EQ(messenger.shown.back().actionLabel, "Profile settings");
}

TEST_F(InvitePhotoTwoMemberTest, SignedOutThePhotoNoticeHasNoActionAndGoesByItself) {
    showInviteProfilePhotoSnackBar(*container, kInvitePhotoNotSavedText, false);
    ASSERT_EQ(messenger.shown.size(), 1u);
    EXPECT_EQ(messenger.shown.front().text, "We couldn't save your photo. Add it from Profile settings.");
    EXPECT_FALSE(messenger.shown.front().persistent);
    EXPECT_TRUE(messenger.shown.front().actionLabel.empty());
    EXPECT_EQ(messenger.hidden, 1);
    rootScaffoldMessengerKey.detach(&messenger);
    showInviteProfilePhotoSnackBar(*container, kInvitePhotoNotSavedText);
    EXPECT_EQ(messenger.shown.size(), 1u) << "no root messenger, nothing shown";
}

TEST_F(InvitePhotoTwoMemberTest, TheSignUpsOwnSignInStoresTheLandingAndUsesThePasswordOrTheLinkToken) {
    signOut();
    InviteModel invite;
    invite.contextType = InviteContextType::space;
    invite.contextId = "space 9";
    invite.contextName = "  Ortho Club ";
    store->setString(DeepLinkStashKeys::kReplaceableRouteKey, "/old").ignore();
    store->setString(DeepLinkStashKeys::kIntendedRouteUidKey, kMemberA).ignore();
    int marked = 0;
    setSignInMember(kMemberB);
    auto signedIn = inviteAutoSignIn(*container, std::string(kMemberB) + "@example.com", invite, [&] { ++marked; }, "secret",
                                     std::nullopt, false);
    ASSERT_TRUE(settleOpen([&] { return signedIn.isReady(); }));
    EXPECT_TRUE(signedIn.get());
    EXPECT_EQ(marked, 1) << "the page shows its signing-in view meanwhile";
    EXPECT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::authenticated);
    EXPECT_EQ(store->getString(kAuthenticatedUserId), std::optional<std::string>(kMemberB));
    EXPECT_EQ(store->getString(DeepLinkStashKeys::kIntendedRouteKey), std::optional<std::string>("/space/space%209"));
    EXPECT_FALSE(store->getString(DeepLinkStashKeys::kReplaceableRouteKey));
    EXPECT_FALSE(store->getString(DeepLinkStashKeys::kIntendedRouteUidKey)) << "an older stash's owner would turn B away";
    EXPECT_EQ(readIntendedDestinationLabel(*store, "/space/space%209"), std::optional<std::string>("Ortho Club"));

    // A link token is used instead of the password; one the backend does not
    // know signs nobody in.
    signOut();
    auto linked = inviteAutoSignIn(*container, std::string(kMemberB) + "@example.com", invite, [&] { ++marked; }, "secret",
                                   std::string("link-token-nobody-issued"), true);
    ASSERT_TRUE(settleOpen([&] { return linked.isReady(); }));
    EXPECT_FALSE(linked.get());
    EXPECT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::unauthenticated) << "the password was not tried";
    EXPECT_EQ(store->getString(DeepLinkStashKeys::kIntendedRouteKey), std::optional<std::string>("/welcome"));
    EXPECT_FALSE(readIntendedDestinationLabel(*store, "/welcome"));

    EXPECT_EQ(marked, 2);
}

TEST(PendingInviteProfilePhotoSlot, KeepsOnlyWithAMemberAndBytesAndTakesOnce) {
    platform::TestEventLoop loop;
    auto none = PendingInviteProfilePhoto::remember(PickedFile::inMemory("", {1, 2}, "image/png"), std::string("  "));
    auto empty = PendingInviteProfilePhoto::remember(PickedFile::inMemory("", {}, "image/png"), std::string("a"));
    loop.runUntilIdle();
    ASSERT_TRUE(none.isReady());
    EXPECT_FALSE(none.get());
    ASSERT_TRUE(empty.isReady());
    EXPECT_FALSE(empty.get());
    EXPECT_FALSE(PendingInviteProfilePhoto::holdsPhoto());
    auto kept = PendingInviteProfilePhoto::remember(PickedFile::inMemory("x.png", {1, 2}, "image/png"), std::string(" a "));
    loop.runUntilIdle();
    ASSERT_TRUE(kept.isReady());
    EXPECT_TRUE(kept.get());
    auto taken = PendingInviteProfilePhoto::takeFor("a");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(taken->mimeType, std::optional<std::string>("image/png"));
    EXPECT_EQ(taken->path, "") << "no file name";
    EXPECT_FALSE(PendingInviteProfilePhoto::takeFor("a"));
}

}  // namespace
}  // namespace quorvane::two_member

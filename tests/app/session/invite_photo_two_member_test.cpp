// The registration photo kept until its member signs in, across a change of
// member, with the session's steps as the wiring sets them: a photo kept for
// A is dropped unsent when B signs in first, goes up as A's own when A does,
// and sign-out empties the slot.
#include "tests/app/session/two_member_harness.h"

#include "app/services/auth/session/session_hooks.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"

namespace quorvane::two_member {
namespace {

class InvitePhotoTwoMemberTest : public TwoMemberTest {
protected:
    // The harness's steps are the container's: the photo's go in before it is made.
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        addPendingInviteProfilePhotoSteps(*steps);
        return {};
    }
    void TearDown() override {
        PendingInviteProfilePhoto::clear();
        TwoMemberTest::TearDown();
    }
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

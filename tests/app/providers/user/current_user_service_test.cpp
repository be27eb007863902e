#include <gtest/gtest.h>

#include "app/providers/user/current_user_errors.h"
#include "app/providers/user/current_user_service.h"
#include "app/utils/json_fields.h"
#include "tests/app/providers/user/member_backend.h"

using namespace quorvane;
using testing_users::Json;
using testing_users::MemberBackend;
using testing_users::settled;

namespace {

class CurrentUserServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.addMember(Json{{"id", "u1"}, {"firstName", "Ana"}, {"lastName", "Ruiz"}, {"graduationYear", 2015}});
        backend.followers["u1"] = Json::array({MemberBackend::follow("f1", "u1")});
        backend.following["u1"] = Json::array({MemberBackend::follow("u1", "f1")});
        backend.connectRequests["u1"] = Json::array({MemberBackend::follow("c1", "u1", "connect"),
                                                     MemberBackend::follow("c1", "u1", "connect")});
    }
    UserModel loaded() { return *settled(backend.loop, backend.service->loadUser("u1")); }
    MemberBackend backend;
};

}  // namespace

TEST_F(CurrentUserServiceTest, MemberAndRelationsLoadTogether) {
    auto [user, relations] = settled(backend.loop, backend.service->loadUserWithRelationships("u1"));
    ASSERT_TRUE(user);
    ASSERT_TRUE(relations);
    EXPECT_EQ(relations->followers.size(), 1u);
    EXPECT_EQ(relations->connectRequests.size(), 1u);  // repeats dropped
    UserModel merged = CurrentUserService::mergeUserWithRelationships(*user, *relations);
    EXPECT_EQ(merged.colleagueUIDs(), std::vector<std::string>{"f1"});
    EXPECT_EQ(merged.connectRequestReceivedUIDs(), std::vector<std::string>{"c1"});
}

TEST_F(CurrentUserServiceTest, MetadataTravelsAsTextAndOnlyTheTextTrueIsTrue) {
    backend.metadata["u1"] = Json{{"bio", "From metadata"},
                                  {"position", "orthodontist"},
                                  {"isPracticeOwner", true},
                                  {"isFacultyMember", "true"},
                                  {"isResearcher", "yes"},
                                  {"graduationYear", "twenty"},
                                  {"residencyGraduationYear", "2019"},
                                  {"npiIsActive", "true"},
                                  {"npiLastValidated", "2024-01-02T03:04:05Z"},
                                  {"dataSourceMetadata", R"({"npi":{"ok":true}})"},
                                  {"city", nullptr}};
    UserModel before = loaded().copyWith({.city = "Boston", .programDirector = true});
    UserModel after = settled(backend.loop, backend.service->loadUserDetails("u1", before));
    EXPECT_EQ(after.bio, "From metadata");
    EXPECT_EQ(after.jobPos, "orthodontist");
    EXPECT_EQ(after.practiceOwner, false);  // the JSON true is not the text "true"
    EXPECT_EQ(after.facultyMember, true);
    EXPECT_EQ(after.researcher, false);
    EXPECT_EQ(after.programDirector, true);  // absent: kept
    EXPECT_EQ(after.graduationYear, 2015);   // not a number: kept
    EXPECT_EQ(after.residencyGraduationYear, 2019);
    EXPECT_EQ(after.npiIsActive, true);
    EXPECT_EQ(after.npiLastValidated, platform::DateTime::parse("2024-01-02T03:04:05Z"));
    ASSERT_TRUE(after.dataSourceMetadata);
    EXPECT_EQ((*after.dataSourceMetadata)["npi"]["ok"], true);
    EXPECT_EQ(after.city, "Boston");
    EXPECT_EQ(after.firstName, "Ana");
    EXPECT_EQ(after.followerModels.size(), 1u);
    EXPECT_EQ(after.followingModels.size(), 1u);
    EXPECT_EQ(after.connectRequests.size(), 1u);
}

TEST_F(CurrentUserServiceTest, MetadataOfTheWrongKindFailsTheLoad) {
    for (const Json& bad : {Json{{"bio", 5}}, Json{{"dataSourceMetadata", "{not json"}},
                            Json{{"dataSourceMetadata", "[1]"}}, Json{{"graduationYear", 2020}}}) {
        backend.metadata["u1"] = bad;
        auto f = backend.service->loadUserDetails("u1", loaded());
        backend.loop.runUntilIdle();
        EXPECT_TRUE(f.hasError()) << bad.dump();
        f.ignore();
    }
    // Missing metadata is an empty map: the member keeps everything.
    backend.metadata.erase("u1");
    EXPECT_EQ(settled(backend.loop, backend.service->loadUserDetails("u1", loaded())).graduationYear, 2015);
}

TEST_F(CurrentUserServiceTest, ProfileSaveSendsTheFieldsWithFurtherFieldsWinning) {
    UserModel member = CurrentUserService::mergeUserWithRelationships(
        loaded(), *settled(backend.loop, backend.service->loadRelationships("u1")));
    auto saved = settled(backend.loop, backend.service->updateProfile(member, "Ana", std::nullopt, "Ruiz", "+1555",
                                                                      Json{{"firstName", "Anita"}, {"bio", "Hi"}}));
    auto body = Json::parse(backend.server.last().body);
    EXPECT_EQ(body.dump(), R"({"firstName":"Anita","lastName":"Ruiz","phone":"+1555","bio":"Hi"})");
    EXPECT_EQ(saved.firstName, "Anita");
    EXPECT_EQ(saved.followerModels, member.followerModels);
    EXPECT_TRUE(backend.uploadsSeen.empty());
}

TEST_F(CurrentUserServiceTest, ProfilePhotoIsBuiltFromThePickedFileWithANeutralName) {
    PickedImageFile file{"IMG_4432 patient smile.png", std::nullopt, {1, 2, 3}};
    auto saved = settled(backend.loop, backend.service->updateProfile(loaded(), "Ana", file, "Ruiz", "", Json::object()));
    ASSERT_EQ(backend.uploadsSeen.size(), 1u);
    const PhotoModel& sent = backend.uploadsSeen[0];
    EXPECT_EQ(sent.mimeType, "image/png");
    EXPECT_EQ(sent.name, "photo_1.png");
    EXPECT_EQ(sent.localOriginalName, "IMG_4432 patient smile.png");
    EXPECT_EQ(sent.parentId, "u1");
    EXPECT_EQ(sent.body, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(sent.id.size(), 36u);
    ASSERT_TRUE(saved.photo);
    EXPECT_EQ(saved.photo->id, sent.id);
    EXPECT_TRUE(saved.photo->hasImageBytes());
}

TEST_F(CurrentUserServiceTest, AFailedPhotoKeepsTheSavedFields) {
    backend.uploadSucceeds = false;
    auto f = backend.service->updateProfile(loaded(), "Ana", PickedImageFile{"a.jpg", "image/jpg", {9}}, "Ruiz-Diaz",
                                            "", Json::object());
    backend.loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    try {
        std::rethrow_exception(f.error());
    } catch (const ProfilePhotoUploadException& e) {
        EXPECT_EQ(e.savedMember().lastName, "Ruiz-Diaz");
        EXPECT_STREQ(e.what(),
                     "Your profile details were saved, but the new profile photo could not be uploaded. Please try "
                     "the photo again.");
    }
    EXPECT_EQ(backend.uploadsSeen[0].mimeType, "image/jpeg");
    EXPECT_EQ(backend.members["u1"]["lastName"], "Ruiz-Diaz");
}

TEST_F(CurrentUserServiceTest, AProfileSaveKeepsTheMembersPhotoUnlessANewOneWentUp) {
    struct Case {
        const char* what;
        std::optional<PickedImageFile> picked;
        bool uploadSucceeds;
        bool fails;
    };
    const Case cases[] = {
        {"no photo picked", std::nullopt, true, false},
        {"a picked photo that did not go up", PickedImageFile{"a.png", "image/png", {1}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.uploadSucceeds = c.uploadSucceeds;
        UserModel member = loaded().copyWith({.photo = PhotoModel{.id = "own"}});
        auto f = backend.service->updateProfile(member, "Ana", c.picked, "Ruiz", "", Json{{"bio", "Hi"}});
        backend.loop.runUntilIdle();
        std::optional<UserModel> saved;
        if (c.fails) {
            ASSERT_TRUE(f.hasError());
            try {
                std::rethrow_exception(f.error());
            } catch (const ProfilePhotoUploadException& e) {
                saved = e.savedMember();
            }
        } else {
            ASSERT_TRUE(f.hasValue());
            saved = f.get();
        }
        ASSERT_TRUE(saved);
        ASSERT_TRUE(saved->photo);
        EXPECT_EQ(saved->photo->id, "own");
        EXPECT_EQ(saved->bio, "Hi");
    }
}

TEST_F(CurrentUserServiceTest, SettingsPatchKeepsTheMembersPhotoWhenTheAnswerHasNone) {
    PhotoModel own{.id = "own"};
    UserModel member = loaded().copyWith({.photo = own});
    auto updated =
        settled(backend.loop, backend.service->patchOwnSettings(member, Json{{"networkDiscoverable", false}}));
    EXPECT_EQ(updated.networkDiscoverable, false);
    EXPECT_EQ(updated.photo->id, "own");
    EXPECT_EQ(Json::parse(backend.server.last().body), (Json{{"networkDiscoverable", false}}));
}

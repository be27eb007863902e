// The seeded profile photos over real HTTP: served as the members' latest
// photo and avatars, their signed thumb read from storage, refused once
// the short signing window has passed and signed afresh on the next read.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/profile_photo/profile_photos_seed.h"

namespace quorvane::devserver::testing {
namespace {

class ProfilePhotosTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.settings["storage-url-lifetime"] = "120";
        startServer(std::move(options));
    }
    // The path and query of a signed storage URL, for the storage client.
    static std::string storageTarget(const std::string& url) {
        const auto start = url.find("/storage/");
        return start == std::string::npos ? url : url.substr(start);
    }
};

TEST_F(ProfilePhotosTest, SeededMembersHaveAProfilePhotoWhoseThumbStorageServes) {
    const std::string bearer = api().signIn().access;
    const std::vector<std::string> names = ProfilePhotosSeed::memberNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), kDemoMemberName);
    Json ids = Json::array();
    for (const auto& name : names) ids.push_back(demoMemberId(name));
    Answer avatars = api().post("/photos/batch/by_parents?tiers=thumb", {{"parentIds", ids}}, bearer);
    ASSERT_EQ(avatars.status, 200) << avatars.body.dump();
    for (const auto& id : ids) EXPECT_TRUE(avatars.body["data"].contains(id.get<std::string>())) << id;

    Answer mine = api().get("/photos/parent/" + demoId() + "/last", bearer);
    ASSERT_EQ(mine.status, 200) << mine.body.dump();
    EXPECT_EQ(mine.body["id"], ProfilePhotosSeed::photoIdOf(std::string(kDemoMemberName)));
    const std::string thumb = mine.body["urls"]["thumb"];
    EXPECT_NE(thumb.find("x-goog-expires=120"), std::string::npos) << thumb;
    httplib::Client storage("127.0.0.1", server_->storagePort());
    auto got = storage.Get(storageTarget(thumb).c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_GT(got->body.size(), 1000u);
    EXPECT_EQ(got->body.substr(0, 2), std::string("\xFF\xD8"));
}

TEST_F(ProfilePhotosTest, AnExpiredUrlIsRefusedAndTheNextReadSignsAgain) {
    const std::string bearer = api().signIn().access;
    const std::string path = "/photos/parent/" + demoMemberId("marcus-chen") + "/last";
    const std::string first = api().get(path, bearer).body["urls"]["thumb"];
    httplib::Client storage("127.0.0.1", server_->storagePort());
    clock().advance(std::chrono::seconds(121));
    auto late = storage.Get(storageTarget(first).c_str());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 403);
    const std::string bearerAgain = api().signIn().access;
    const std::string second = api().get(path, bearerAgain).body["urls"]["thumb"];
    EXPECT_NE(second, first);
    auto fresh = storage.Get(storageTarget(second).c_str());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
}

}  // namespace
}  // namespace quorvane::devserver::testing

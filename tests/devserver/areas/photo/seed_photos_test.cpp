// The demo photos over real HTTP: listed, counted and signed without a
// picture being drawn; drawn by the first read of their bytes, with tiers
// made from the original whichever is read first; deleted and replaced
// before they were ever drawn.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/access.h"
#include "devserver/areas/avatar_import/avatar_import_api.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/photo/photo_tiers.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace quorvane::devserver::testing {
namespace {

// Tells, under the store's lock as any request, which photos (and Google
// pictures) have had their bytes made, and under which parents the photos are.
class DrawnPhotosProbe : public Area {
public:
    explicit DrawnPhotosProbe(AreaContext& context)
        : photos_(context.store.part<PhotoStore>()), pictures_(context.store.part<AvatarImportStore>()) {}
    std::string name() const override { return "test_drawn_photos"; }
    void addRoutes(Router& router) override {
        router.add("GET", "/test/drawn-photos", Access::open(), [this](ApiRequest&) {
            Json drawn = Json::array(), waiting = Json::array(), parents = Json::array();
            for (const auto& [id, photo] : photos_.photos) {
                (photo.derived && !photo.derived->made() ? waiting : drawn).push_back(id);
                if (std::find(parents.begin(), parents.end(), photo.parentId) == parents.end())
                    parents.push_back(photo.parentId);
            }
            for (const auto& [member, picture] : pictures_.googlePictures)
                (picture->made() ? drawn : waiting).push_back("google-picture:" + member);
            return jsonReply(Json{{"drawn", drawn}, {"waiting", waiting}, {"parents", parents}});
        });
    }

private:
    const PhotoStore& photos_;
    const AvatarImportStore& pictures_;
};

class SeedPhotosTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.extraAreas.push_back(areaMaker<DrawnPhotosProbe>());
        startServer(std::move(options));
        storage_ = std::make_unique<httplib::Client>("127.0.0.1", server_->storagePort());
    }
    void TearDown() override {
        storage_.reset();
        DevServerTest::TearDown();
    }

    Json probe() { return api().get("/test/drawn-photos").body; }
    static std::string galleryOf(const std::string& member) { return demoMemberId(member) + "-gallery"; }
    // The bytes a signed storage URL answers; empty unless 200.
    std::string read(const std::string& url) {
        auto got = storage_->Get(url.substr(url.find("/storage/")).c_str());
        if (!got || got->status != 200) return "";
        return got->body;
    }
    int readStatus(const std::string& url) {
        auto got = storage_->Get(url.substr(url.find("/storage/")).c_str());
        return got ? got->status : 0;
    }

    std::unique_ptr<httplib::Client> storage_;
};

TEST_F(SeedPhotosTest, ListingAndSigningTheDemoPhotosDrawsNone) {
    const Json atStart = probe();
    EXPECT_EQ(atStart["drawn"], Json::array());
    ASSERT_GE(atStart["waiting"].size(), 10u);
    const std::string bearer = api().signIn().access;

    // Every parent at once, each on its own, each member's latest, each photo.
    Answer all = api().post("/photos/batch/by_parents?tiers=thumb", {{"parentIds", atStart["parents"]}}, bearer);
    ASSERT_EQ(all.status, 200) << all.body.dump();
    std::set<std::string> listed;
    for (const auto& parent : atStart["parents"]) {
        const std::string id = parent;
        for (const auto& photo : all.body["data"][id]) {
            if (!photo.contains("urls")) continue;  // a member record's photo
            listed.insert(photo["id"].get<std::string>());
            for (const char* tier : {"thumb", "medium", "original"})
                EXPECT_TRUE(photo["urls"].contains(tier)) << photo["id"] << " " << tier;
        }
        Answer one = api().get("/photos/parent/" + id, bearer);
        ASSERT_EQ(one.status, 200);
        EXPECT_FALSE(one.body.empty()) << id;
        EXPECT_EQ(api().get("/photos/parent/" + id + "/last", bearer).status, 200) << id;
    }
    for (const auto& id : listed) EXPECT_EQ(api().get("/photos/" + id, bearer).status, 200) << id;
    // As many photos as the seed made, counted from the lists alone.
    std::size_t photos = 0;
    for (const auto& id : atStart["waiting"])
        if (id.get<std::string>().rfind("google-picture:", 0) != 0) ++photos;
    EXPECT_EQ(listed.size(), photos);
    Answer identities = api().get("/sso/users/me/identities", bearer);
    EXPECT_EQ(identities.body["google_picture_available"], true);
    // The cover of Grace Liu's gallery moves, as a metadata write.
    const std::string grace = api().signIn(memberEmail("grace-liu")).access;
    EXPECT_EQ(api().patch("/photos/actions/primary/seed-photo-2", {{"isPrimary", true}}, grace).status, 200);

    const Json afterLists = probe();
    EXPECT_EQ(afterLists["drawn"], Json::array());
    EXPECT_EQ(afterLists["waiting"], atStart["waiting"]);

    // One read draws that photo alone.
    Answer mine = api().get("/photos/parent/" + demoId() + "/last", bearer);
    ASSERT_EQ(mine.status, 200);
    EXPECT_FALSE(read(mine.body["urls"]["thumb"]).empty());
    EXPECT_EQ(probe()["drawn"], Json::array({mine.body["id"]}));
}

TEST_F(SeedPhotosTest, AFirstReadDrawsThePhotoAndItsTiersComeFromItsOriginalWhicheverIsReadFirst) {
    const std::string bearer = api().signIn().access;
    Answer gallery = api().get("/photos/parent/" + galleryOf("grace-liu"), bearer);
    ASSERT_EQ(gallery.status, 200);
    ASSERT_EQ(gallery.body.size(), 2u);
    // The first photo read from its thumb, the second from its original.
    const std::vector<const char*> orders[] = {{"thumb", "original", "medium"}, {"original", "medium", "thumb"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& photo = gallery.body[i];
        SCOPED_TRACE(photo["id"].get<std::string>());
        std::map<std::string, std::string> bytes;
        for (const char* tier : orders[i]) {
            bytes[tier] = read(photo["urls"][tier]);
            ASSERT_FALSE(bytes[tier].empty()) << tier;
        }
        EXPECT_EQ(bytes["original"].substr(0, 2), std::string("\xFF\xD8"));
        const PhotoObjects tiers = sizeTiersOf(bytes["original"]);
        ASSERT_EQ(tiers.size(), 2u);
        EXPECT_EQ(bytes["thumb"], *tiers.at("thumb"));
        EXPECT_EQ(bytes["medium"], *tiers.at("medium"));
        // Drawn once: a read again, freshly signed, answers the same bytes.
        Answer again = api().get("/photos/" + photo["id"].get<std::string>(), bearer);
        for (const char* tier : {"thumb", "medium", "original"}) EXPECT_EQ(read(again.body["urls"][tier]), bytes[tier]);
    }
    Json drawn = probe()["drawn"];
    EXPECT_EQ(drawn, Json::array({gallery.body[0]["id"], gallery.body[1]["id"]}));
}

TEST_F(SeedPhotosTest, SeedPhotosDeletedAndReplacedBeforeTheyWereDrawnAreGone) {
    const std::string grace = api().signIn(memberEmail("grace-liu")).access;
    const std::string parent = galleryOf("grace-liu");
    Answer before = api().get("/photos/parent/" + parent, grace);
    ASSERT_EQ(before.body.size(), 2u);
    const std::string first = before.body[0]["id"], second = before.body[1]["id"];

    EXPECT_EQ(api().del("/photos/" + first, grace).status, 200);
    EXPECT_EQ(api().get("/photos/" + first, grace).status, 404);
    EXPECT_EQ(readStatus(before.body[0]["urls"]["thumb"]), 404);
    Answer left = api().get("/photos/parent/" + parent, grace);
    ASSERT_EQ(left.body.size(), 1u);
    EXPECT_EQ(left.body[0]["id"], second);

    // The rest of the gallery goes, and an upload takes its place.
    Answer cleared = api().del("/photos/parent/" + parent, grace);
    EXPECT_EQ(cleared.body["deleted"], 1);
    const std::string jpeg = *drawSeedPicture(0.5, 64, 48).at("original");
    Answer asked = api().post("/photos/upload/request",
                              {{"id", "replacement"}, {"parentId", parent}, {"contentType", "image/jpeg"}}, grace);
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    const std::string put = asked.body["signedUrl"];
    auto stored = storage_->Put(put.substr(put.find("/storage/")).c_str(), jpeg, "image/jpeg");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200);
    const std::string photoId = asked.body["photoId"];
    ASSERT_EQ(api().post("/photos/upload/" + photoId + "/finalize", Json::object(), grace).status, 200);

    Answer after = api().get("/photos/parent/" + parent, grace);
    ASSERT_EQ(after.body.size(), 1u);
    EXPECT_EQ(after.body[0]["id"], photoId);
    EXPECT_EQ(read(after.body[0]["urls"]["original"]), jpeg);
    EXPECT_EQ(readStatus(before.body[1]["urls"]["original"]), 404);
    const Json state = probe();
    for (const auto& id : {first, second}) {
        EXPECT_EQ(std::count(state["waiting"].begin(), state["waiting"].end(), id), 0) << id;
        EXPECT_EQ(std::count(state["drawn"].begin(), state["drawn"].end(), id), 0) << id;
    }
    EXPECT_EQ(state["drawn"], Json::array({photoId}));
}

}  // namespace
}  // namespace quorvane::devserver::testing

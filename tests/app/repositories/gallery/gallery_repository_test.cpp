// Reads, deletes, cover and order of the photo service.
#include "tests/app/repositories/gallery/gallery_fixture.h"

namespace gallery_test {
namespace {

Json photoJson(const std::string& id, int order = 0) {
    return Json{{"id", id}, {"createdAt", "2026-01-01T00:00:00Z"}, {"displayOrder", order}};
}

std::vector<std::string> ids(const std::vector<PhotoModel>& photos) {
    std::vector<std::string> out;
    for (const auto& p : photos) out.push_back(p.id);
    return out;
}

using GalleryRepositoryTest = GalleryTest;

TEST_F(GalleryRepositoryTest, BatchReadAsksForTiersAndKeepsOnlyTheParentsAnswered) {
    EXPECT_TRUE(settle(photos->getPhotosByParentBatch({})).empty());
    EXPECT_TRUE(api.requests().empty());

    script.push("batch", 200, Json{{"data", Json{{"c1", Json::array({photoJson("a"), photoJson("b")})}}}});
    auto map = settle(photos->getPhotosByParentBatch({"c1", "c2"}, std::vector{ImageTier::thumb, ImageTier::medium}));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(ids(map["c1"]), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(map.count("c2"));
    auto request = api.last();
    EXPECT_EQ(request.params.find("tiers")->second, "thumb,medium");
    EXPECT_EQ(Json::parse(request.body), (Json{{"parentIds", {"c1", "c2"}}}));
    EXPECT_TRUE(reports.empty());

    script.push("batch", 201, Json{{"data", Json::object()}});
    EXPECT_TRUE(settle(photos->getPhotosByParentBatch({"c1"})).empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].function, "getPhotosByParentBatch()");
    EXPECT_NE(reports[0].text.find("Failed to batch fetch photos (status: 201)"), std::string::npos) << reports[0].text;
}

TEST_F(GalleryRepositoryTest, ReadsOfOneParentTellMissesFromFailures) {
    struct Case {
        std::string route;
        int status;
        Json body;
        std::size_t photos;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"byParent", 200, Json::array({photoJson("x", 1), photoJson("y", 0)}), 2, false},
        {"byParent", 404, Json{{"error", "not_found"}}, 0, false},
        {"byParent", 500, Json{{"error", "server_error"}}, 0, true},
        {"byParent", 200, Json::array({Json{{"id", 7}}}), 0, true},  // does not decode
    };
    for (const Case& c : cases) {
        reports.clear();
        script.pushEvery(c.route, c.status, c.body);
        auto got = settle(photos->getPhotosByParent("case-1"));
        script.clear(c.route);
        EXPECT_EQ(got.size(), c.photos) << c.status;
        EXPECT_EQ(!reports.empty(), c.reported) << c.status;
    }
}

TEST_F(GalleryRepositoryTest, LatestAndSinglePhotoReads) {
    EXPECT_FALSE(settle(photos->getPhotoByParentLast("member-1")));  // 404: silent
    EXPECT_FALSE(settle(photos->getPhotoById("p-9")));
    EXPECT_TRUE(reports.empty());
    script.push("last", 200, photoJson("latest"));
    EXPECT_EQ(settle(photos->getPhotoByParentLast("member-1"))->id, "latest");
    script.pushEvery("byId", 500);
    EXPECT_FALSE(settle(photos->getPhotoById("p-9")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].function, "getPhotoById()");
}

TEST_F(GalleryRepositoryTest, DeleteCountsOnly200AndRethrowsOnlyWhenAsked) {
    settle(photos->deletePhoto("p1"));
    EXPECT_TRUE(reports.empty());
    script.push("delete", 204);
    auto swallowed = photos->deletePhoto("p1");
    loop.runUntilIdle();
    EXPECT_FALSE(swallowed.hasError());
    EXPECT_EQ(reports.size(), 1u);
    script.push("delete", 204);
    auto passed = photos->deletePhoto("p1", true);
    loop.runUntilIdle();
    EXPECT_TRUE(passed.hasError());
    script.push("delete", 500);
    auto byParent = photos->deletePhotosByParent("c1");
    loop.runUntilIdle();
    EXPECT_FALSE(byParent.hasError());
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(api.last().path, "/photos/parent/c1");
}

TEST_F(GalleryRepositoryTest, CoverAndOrderPassFailuresOn) {
    PhotoModel cover = settle(photos->markPhotoAsPrimary("p1"));
    EXPECT_TRUE(cover.isPrimary);
    EXPECT_EQ(api.last().path, "/photos/actions/primary/p1");
    EXPECT_EQ(Json::parse(api.last().body), (Json{{"isPrimary", true}}));

    script.push("reorder", 200, Json{{"updatedPhotos", Json::array({photoJson("b", 0), photoJson("a", 1)})}});
    auto reordered = settle(photos->reorderPhotos("c1", {{"a", 1}, {"b", 0}}));
    EXPECT_EQ(ids(reordered), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Json::parse(api.last().body),
              (Json{{"parentId", "c1"},
                    {"photoOrders", Json::array({Json{{"photoId", "a"}, {"displayOrder", 1}},
                                                 Json{{"photoId", "b"}, {"displayOrder", 0}}})}}));

    script.push("primary", 202, Json{{"id", "p1"}});
    auto refused = photos->markPhotoAsPrimary("p1");
    loop.runUntilIdle();
    ASSERT_TRUE(refused.hasError());
    script.push("reorder", 403, Json{{"error", "forbidden"}});
    auto forbidden = photos->reorderPhotos("c1", {{"a", 0}});
    loop.runUntilIdle();
    EXPECT_TRUE(forbidden.hasError());
    const std::string logged = allLines();
    EXPECT_NE(logged.find("[GalleryRepository] markPhotoAsPrimary error: Failed to mark photo as primary: 202"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("[GalleryRepository] reorderPhotos error: "), std::string::npos);
}

TEST(GalleryBackoff, DoublesFromItsBase) {
    using namespace std::chrono_literals;
    EXPECT_EQ(finalizeBackoff(500ms, 1), platform::Duration(500ms));
    EXPECT_EQ(finalizeBackoff(500ms, 2), platform::Duration(1000ms));
    EXPECT_EQ(finalizeBackoff(500ms, 3), platform::Duration(2000ms));
}

TEST(GalleryBadFileDescriptor, RecognisedInTheErrorOrItsCause) {
    using platform::VexoException;
    auto cause = std::make_exception_ptr(std::runtime_error("send: Bad file descriptor"));
    EXPECT_TRUE(GalleryRepositoryImpl::isBadFileDescriptorForTest(
        std::make_exception_ptr(VexoException::connectionError(platform::RequestOptions{}, cause))));
    EXPECT_TRUE(GalleryRepositoryImpl::isBadFileDescriptorForTest(
        std::make_exception_ptr(std::runtime_error("Bad file descriptor"))));
    EXPECT_FALSE(GalleryRepositoryImpl::isBadFileDescriptorForTest(
        std::make_exception_ptr(VexoException::connectionError(platform::RequestOptions{}, nullptr, "refused"))));
}

}  // namespace
}  // namespace gallery_test

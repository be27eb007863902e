// The case photos of Veska's cards: which URLs they will load at all; the
// before-and-after compare's reading of its sides, its notes under each
// rule, the width at which the pair stacks; the case picker's thumbnails;
// and in the case assistant sheet against the local backend, where the
// photos load with the de-identification flag on and nothing is requested
// with it off, though the server sent their URLs.
#include <gtkmm/label.h>

#include "app/flavors.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/before_after_compare.h"
#include "app/views/veska_chat/genui/components/case_picker.h"
#include "app/views/veska_chat/genui/components/veska_card_photo.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/genui/json_schema.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace veska_card_test;

TEST(VeskaBeforeAfterSideTest, SidesReadTrimmedWithTheirDefaultLabel) {
    EXPECT_FALSE(VeskaBeforeAfterSide::fromJson(Json("photo.jpg"), "Before"));
    EXPECT_FALSE(VeskaBeforeAfterSide::fromJson(Json(nullptr), "Before"));
    const auto bare = VeskaBeforeAfterSide::fromJson(Json::object(), "After");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->label, "After");
    EXPECT_FALSE(bare->photoId);
    EXPECT_FALSE(bare->url);
    const auto full = VeskaBeforeAfterSide::fromJson(
        Json{{"label", "  Day 1 "}, {"photoId", " p1 "}, {"url", " https://storage.example.com/a.jpg "}}, "Before");
    EXPECT_EQ(full->label, "Day 1");
    EXPECT_EQ(full->photoId, "p1");
    EXPECT_EQ(full->url, "https://storage.example.com/a.jpg");
    EXPECT_FALSE(VeskaBeforeAfterSide::fromJson(Json{{"label", " "}, {"url", "  "}}, "Before")->url);
}

TEST(VeskaPhotoUrlTest, OnlyTheStorageHostOrTheApiOriginWithoutUserInformation) {
    const ImagingConfig imaging{"storage.quorvane.test", false};
    ApiConfig api;
    api.apiBaseUrl = "https://api.quorvane.test";
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://storage.quorvane.test/b/p1.jpg?X-Goog-Signature=1", true},
        {"https://eu.storage.quorvane.test/p1.jpg", true},
        {"https://api.quorvane.test/photos/p1/medium", true},
        {"http://storage.quorvane.test/p1.jpg", false},
        {"https://storage.quorvane.test.evil.example/p1.jpg", false},
        {"https://evil.example/p1.jpg", false},
        {"https://user:secret@storage.quorvane.test/p1.jpg", false},
        {"https://storage.quorvane.test@evil.example/p1.jpg", false},
        {"https://api.quorvane.test:8443/p1.jpg", false},
        {"http://127.0.0.1:8080/admin", false},
        {"http://192.168.1.10/camera.jpg", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(veskaPhotoUrlAllowed(url, imaging, api), allowed) << url;
    // A loopback storage host over http only where the build allows it.
    EXPECT_TRUE(veskaPhotoUrlAllowed("http://127.0.0.1:9000/p1.jpg", ImagingConfig{"127.0.0.1", true}, api));
    EXPECT_FALSE(veskaPhotoUrlAllowed("http://127.0.0.1:9000/p1.jpg", ImagingConfig{"127.0.0.1", false}, api));
}

class CompareCardTest : public UiTest {
protected:
    VeskaBeforeAfterCompare* show(const Json& data, bool flag) {
        auto* card = Gtk::make_managed<VeskaBeforeAfterCompare>(data, flag);
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    static Json both(std::string url = "https://" + imagingConfig().storageHost + "/p.jpg") {
        return Json{{"before", {{"photoId", "p1"}, {"url", url}, {"label", "Before"}}},
                    {"after", {{"photoId", "p2"}, {"url", url}}},
                    {"caption", "  The margin closed.  "},
                    {"withheld", "Held back by the server."}};
    }
};

TEST_F(CompareCardTest, EachRuleOfTheBodyWithTheCaptionUnderEveryKind) {
    struct Case {
        Json data;
        bool flag;
        VeskaBeforeAfterCompare::Body body;
        std::string title;
    };
    Json noUrl = both();
    noUrl["after"].erase("url");
    Json textSide = both();
    textSide["before"] = "p1.jpg";
    Json unverifiedDefault = both();
    unverifiedDefault.erase("withheld");
    Json noUrlDefault = noUrl;
    noUrlDefault.erase("withheld");
    const std::vector<Case> cases{
        {both(), false, VeskaBeforeAfterCompare::Body::unverified, "Held back by the server."},
        {unverifiedDefault, false, VeskaBeforeAfterCompare::Body::unverified, VeskaBeforeAfterCompare::kUnverified},
        {textSide, true, VeskaBeforeAfterCompare::Body::missingSide, VeskaBeforeAfterCompare::kMissing},
        {noUrl, true, VeskaBeforeAfterCompare::Body::unavailable, "Held back by the server."},
        {noUrlDefault, true, VeskaBeforeAfterCompare::Body::unavailable, VeskaBeforeAfterCompare::kUnavailable},
        {both(), true, VeskaBeforeAfterCompare::Body::photos, "(none)"},
    };
    for (const auto& c : cases) {
        auto* card = show(c.data, c.flag);
        EXPECT_EQ(card->body(), c.body) << c.data.dump();
        EXPECT_EQ(labelText(card, "veska-before-after-withheld"), c.title) << c.data.dump();
        EXPECT_EQ(labelText(card, "veska-before-after-caption"), "The margin closed.");
        // No image is so much as made while the flag is off.
        EXPECT_EQ(findOf<SignedNetworkImage>(card) != nullptr, c.body == VeskaBeforeAfterCompare::Body::photos);
        content->remove(*card);
    }
    Json blank = both();
    blank["caption"] = "   ";
    EXPECT_EQ(labelText(show(blank, true), "veska-before-after-caption"), "(none)");
}

TEST_F(CompareCardTest, PanelsCarryTheirLabelsAndARefusedUrlShowsTheFallbackUnfetched) {
    auto* card = show(both("http://192.168.1.10/camera.jpg"), true);
    EXPECT_EQ(labelText(card, "veska-before-after-before-label"), "Before");
    EXPECT_EQ(labelText(card, "veska-before-after-after-label"), "After");
    EXPECT_EQ(findOf<SignedNetworkImage>(card), nullptr);
    ASSERT_TRUE(keyed(card, "veska-before-after-before-image"));
    EXPECT_NE(shownText(keyed(card, "veska-before-after-before-image")).find(VeskaBeforeAfterCompare::kNotLoaded),
              std::string::npos);
    EXPECT_TRUE(VeskaBeforeAfterCompare::sideBySide(420));
    EXPECT_FALSE(VeskaBeforeAfterCompare::sideBySide(419));
    window->resize(900, 600);
    pump();
    EXPECT_TRUE(keyed(card, "veska-before-after-side-by-side"));
}

TEST_F(CompareCardTest, EachFrameIsFourByThreeOfItsColumn) {
    auto* card = show(both(), true);
    window->resize(900, 600);
    pump();
    auto* before = keyed(card, "veska-before-after-before-image");
    ASSERT_TRUE(before && keyed(card, "veska-before-after-side-by-side"));
    const int wideWidth = before->get_parent()->get_allocated_width();
    EXPECT_NEAR(before->get_parent()->get_allocated_height(), wideWidth * 3 / 4, 1);
}

TEST_F(CompareCardTest, CaseRowsHaveAThumbnailOnlyWithTheFlagAndARefusedUrlShowsNothing) {
    const Json rows{{"cases", Json::array({{{"caseId", "c1"}, {"title", "A"}, {"photoId", "p1"}},
                                            {{"caseId", "c2"}, {"title", "B"}, {"thumbnail", "http://10.0.0.2/t.jpg"}},
                                            {{"caseId", "c3"}, {"title", "C"}}})}};
    for (const auto& o : veskaCasePickerOptions(rows, false, 0)) EXPECT_FALSE(o.leading) << o.id;
    const auto options = veskaCasePickerOptions(rows, true, 0);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_TRUE(options[0].leading);
    EXPECT_FALSE(options[2].leading);
    auto* refused = dynamic_cast<VeskaCasePickerThumbnail*>(options[1].leading());
    ASSERT_TRUE(refused);
    content->pack_start(*refused, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    EXPECT_TRUE(refused->failed());
    EXPECT_EQ(refused->image(), nullptr);
    EXPECT_FALSE(refused->get_visible());
    // Without a provider scope the record cannot be read: no thumbnail.
    auto* unread = dynamic_cast<VeskaCasePickerThumbnail*>(options[0].leading());
    content->pack_start(*unread, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    EXPECT_TRUE(unread->failed());
}

TEST(CompareCardSchema, TheItemDescribesItsSidesAndSitsAfterTheOthers) {
    DentalCatalogOperations operations;
    const auto item = buildBeforeAfterCompareItem(operations);
    EXPECT_EQ(item.name, "BeforeAfterCompare");
    EXPECT_EQ(item.dataSchema["required"], (Json{"before", "after"}));
    EXPECT_EQ(item.dataSchema["properties"]["before"]["description"],
              "The original image. Populated by the server from a photo tool; never author a URL.");
    EXPECT_EQ(item.dataSchema["properties"]["after"]["required"], (Json{"label"}));
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, Json{{"before", {{"label", "B"}}}}));
    const auto& makers = dentalCatalogRegistrations();
    EXPECT_NE(std::find(makers.begin(), makers.end(), &buildBeforeAfterCompareItem), makers.end());
}

class CompareSheetTest : public UiTest {
protected:
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
        F::appFlavor = std::nullopt;
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    CaseGenUiSheet* open(const std::string& question = "Compare the before and after photos") {
        app.settings["assistant-deid"] = "on";
        app.start();
        platform::ProviderScope::attach(*content, *app.container);
        auto* notices = Gtk::make_managed<platform::SnackbarHost>();
        auto* sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, devserver::demoCaseId("crown-upper-molar"), std::nullopt);
        notices->add(*sheet);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->resize(900, 900);
        window->show_all();
        pump();
        sheet->input().set_text(question);
        sheet->sendButton().clicked();
        EXPECT_TRUE(app.runUntil([&] { return !sheet->busy() && sheet->queued() == 0; }));
        pump();
        return sheet;
    }
};

TEST_F(CompareSheetTest, WithTheFlagOffNoPhotoIsRequestedThoughTheServerSentItsUrl) {
    F::appFlavor = Flavor::prod;
    auto* sheet = open();
    auto* card = findOf<VeskaBeforeAfterCompare>(sheet);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->body(), VeskaBeforeAfterCompare::Body::unverified);
    app.runUntil([] { return false; }, 10);
    EXPECT_EQ(app.requestCount("storage GET"), 0u);
}

TEST_F(CompareSheetTest, WithTheFlagOnBothPhotosLoadFromStorage) {
    F::appFlavor = Flavor::dev;
    auto* sheet = open();
    auto* card = findOf<VeskaBeforeAfterCompare>(sheet);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->body(), VeskaBeforeAfterCompare::Body::photos);
    auto* before = dynamic_cast<SignedNetworkImage*>(keyed(card, "veska-before-after-before-image"));
    auto* after = dynamic_cast<SignedNetworkImage*>(keyed(card, "veska-before-after-after-image"));
    ASSERT_TRUE(before && after);
    ASSERT_TRUE(app.runUntil([&] {
        return before->shown() == SignedNetworkImage::Shown::image && after->shown() == SignedNetworkImage::Shown::image;
    }));
    EXPECT_GE(app.requestCount("storage GET"), 2u);
    viewtest::screenshotIfAsked(*window, "before_after_compare");
}

TEST_F(CompareSheetTest, TheCasePickersThumbnailsAreReadByTheirIdsWithTheFlagOn) {
    F::appFlavor = Flavor::dev;
    auto* sheet = open("Which case is this about?");
    auto* row = keyed(sheet, "veska-picker-row-" + devserver::demoCaseId("crown-upper-molar"));
    ASSERT_TRUE(row);
    auto* thumbnail = findOf<VeskaCasePickerThumbnail>(row);
    ASSERT_TRUE(thumbnail);
    ASSERT_TRUE(app.runUntil([&] {
        auto* image = dynamic_cast<SignedNetworkImage*>(thumbnail->image());
        return image && image->shown() == SignedNetworkImage::Shown::image;
    }));
    EXPECT_EQ(spoken(thumbnail->image()), "Case photo");
    EXPECT_GE(app.requestCount("storage GET"), 1u);
    viewtest::screenshotIfAsked(*window, "case_picker_thumbnails");
}

TEST_F(CompareSheetTest, TheCasePickerHasNoThumbnailsWithTheFlagOff) {
    F::appFlavor = Flavor::prod;
    auto* sheet = open("Which case is this about?");
    ASSERT_TRUE(keyed(sheet, "veska-case-picker"));
    EXPECT_EQ(findOf<VeskaCasePickerThumbnail>(sheet), nullptr);
    app.runUntil([] { return false; }, 10);
    EXPECT_EQ(app.requestCount("storage GET"), 0u);
    EXPECT_EQ(app.requestCount("GET /photos"), 0u);
}

}  // namespace
}  // namespace quorvane

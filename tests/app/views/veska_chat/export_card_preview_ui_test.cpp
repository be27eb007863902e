// The export card preview: the card's title rule, the settings rows under
// the de-identification flag, the brand card painted at its full size, and
// the card under the test display, whose one button opens the export flow,
// and in the case assistant sheet against the local backend.
#include <cairomm/surface.h>

#include "app/flavors.h"
#include "app/views/cases/export/case_export_card.h"
#include "app/views/cases/export/export_card_title.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/export_card_preview.h"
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

TEST(ExportCardTitleTest, PiecesWithoutTheirDatesJoinedWithADot) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Ceramic crown \u00B7 #3", "Ceramic crown \u00B7 #3"},
        {"Ceramic crown \u2022 #3 | 2024-03-01", "Ceramic crown \u00B7 #3"},
        {"Crown (2024-03-01)", "Crown"},
        {"Implant, March 4, 2024", "Implant"},
        {"Recall 03/04/2024 - lower left", "Recall - lower left"},
        {"Veneers 4 Mar 2024 \u00B7 follow-up", "Veneers \u00B7 follow-up"},
        {"  Root canal  |   |  molar  ", "Root canal \u00B7 molar"},
        {"2024-03-01", "Case"},
        {"", "Case"},
        {" \u00B7 | ", "Case"},
        {"Build-up, 2024-02-29 \u2013", "Build-up"},
        // An em dash is not among the punctuation that goes.
        {"Build-up, 2024-02-29 \u2014", "Build-up, \u2014"},
    };
    for (const auto& [title, card] : cases) EXPECT_EQ(ExportCardTitle::fromCase(title).title, card) << title;
    // A suffix only splits a derived title that ends with it.
    EXPECT_EQ(ExportCardTitle::fromCase("Crown", std::string(" Before ")), (ExportCardTitle{"Crown", std::nullopt}));
    EXPECT_EQ(ExportCardTitle::fromCase("Crown \u00B7 Before", std::string(" Before "), true),
              (ExportCardTitle{"Crown", std::string("Before")}));
}

TEST(VeskaExportCardSettingsTest, TheRowsFollowTheFlagTheBrandCardAndThePhotos) {
    struct Case {
        Json data;
        bool flag;
        std::string clinician, mark, photos;
        bool brandOnly;
    };
    const Json mark{{"id", "w1"}, {"name", " Reyes Dental "}};
    const std::vector<Case> cases{
        {Json{{"caseTitle", "Crown"}, {"brandOnly", false}, {"includePhotos", true}, {"photosAvailable", true},
              {"watermark", mark}, {"clinician", " Dana Reyes "}, {"handle", " @dana_reyes "}},
         true, "Dana Reyes \u00B7 @dana_reyes", "Reyes Dental (applied when you export)", "Included on the exported card",
         false},
        {Json{{"caseTitle", "Crown"}, {"brandOnly", false}, {"includePhotos", true}, {"photosAvailable", true},
              {"watermark", mark}},
         false, "Your name, from your profile", "Quorvane mark",
         "Off: photos stay in Quorvane until de-identification is verified", true},
        {Json{{"brandOnly", true}, {"includePhotos", true}, {"photosAvailable", true}, {"watermark", mark}}, true,
         "Your name, from your profile", "Quorvane mark", "Off for this card", true},
        {Json{{"brandOnly", false}, {"includePhotos", true}, {"photosAvailable", "yes"}}, true,
         "Your name, from your profile", "Quorvane mark", "None on this case", false},
        {Json{{"brandOnly", false}, {"photosAvailable", true}, {"watermark", "Reyes"}}, true,
         "Your name, from your profile", "Quorvane mark", "Off for this card", false},
    };
    for (const auto& c : cases) {
        const auto s = VeskaExportCardSettings::of(c.data, c.flag);
        EXPECT_EQ(s.clinicianValue(), c.clinician) << c.data.dump();
        EXPECT_EQ(s.markValue(), c.mark) << c.data.dump();
        EXPECT_EQ(s.photosValue(), c.photos) << c.data.dump();
        EXPECT_EQ(s.brandOnly, c.brandOnly) << c.data.dump();
    }
    const auto noName = VeskaExportCardSettings::of(Json{{"handle", "dana"}, {"caseTitle", "  "}}, true);
    EXPECT_EQ(noName.caseTitle, "Untitled case");
    EXPECT_EQ(noName.clinicianValue(), "Your name, from your profile");
    // The drawn card still carries the handle, and its title has no date.
    const CaseExportCard card = VeskaExportCardSettings::of(Json{{"caseTitle", "Crown 2024-03-01"}, {"handle", "@dana"}}, true).card();
    EXPECT_EQ(card.handle, "dana");
    EXPECT_EQ(card.title, "Crown");
    // The brand card: no photo, no procedure, no member's mark.
    EXPECT_FALSE(card.photo);
    EXPECT_FALSE(card.customMark.has_value());
    EXPECT_TRUE(card.procedureLabels.empty());
    EXPECT_TRUE(card.showQuorvaneMark);
    EXPECT_EQ(card.clinicianLine, "");
}

TEST(CaseExportCardTest, TheBrandCardIsPaintedAtThePresetsFullSize) {
    const auto size = caseExportPresetSize(CaseExportPreset::portrait45);
    EXPECT_EQ(size.width, 1080);
    EXPECT_EQ(size.height, 1350);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size.width, size.height);
    CaseExportCard card;
    card.title = "Ceramic crown \u00B7 #3";
    card.clinicianLine = "Dana Reyes";
    card.handle = "  dana_reyes ";
    card.paint(Cairo::Context::create(surface));
    surface->flush();
    // Ground in the corner, ink where the title is, the handle under the
    // clinician.
    const auto pixel = [&](int x, int y) {
        const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{0xF3, 0xF8, 0xFA, 0xFF}));
    const auto rects = PlateLayout::measure(card);
    ASSERT_TRUE(rects.count("export-card-title"));
    ASSERT_TRUE(rects.count("export-card-handle"));
    EXPECT_GT(rects.at("export-card-handle").y, rects.at("export-card-clinician").y);
    const auto& title = rects.at("export-card-title");
    int ink = 0;
    for (int y = static_cast<int>(title.y); y < static_cast<int>(title.bottom()); ++y)
        for (int x = static_cast<int>(title.x); x < static_cast<int>(title.right()); x += 2) ink += pixel(x, y)[0] < 100 ? 1 : 0;
    EXPECT_GT(ink, 200);
}

class ExportPreviewTest : public UiTest {};

TEST_F(ExportPreviewTest, TheCardShowsItsRowsAndOpensTheExportFlowEachTimeItIsPressed) {
    int launched = 0;
    Gtk::Widget* from = nullptr;
    auto* card = Gtk::make_managed<VeskaExportCardPreview>(
        Json{{"caseTitle", "Crown 2024-03-01"}, {"clinician", "Dana Reyes"}, {"brandOnly", false}},
        false,
        [&](Gtk::Widget& w) {
            ++launched;
            from = &w;
            return platform::makeReadyFuture();
        },
        CaseExportPreset::portrait45);
    content->pack_start(*card, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    EXPECT_EQ(labelText(card, "veska-export-card-preview-title-value"), "Crown 2024-03-01");
    EXPECT_EQ(labelText(card, "veska-export-card-preview-brand-note"), VeskaExportCardPreview::kBrandNote);
    EXPECT_EQ(spoken(keyed(card, "veska-export-card-preview-card")), "Preview of the case card: Crown");
    auto* picture = keyed(card, "veska-export-card-preview-card");
    EXPECT_EQ(picture->get_allocated_height(), 200);
    EXPECT_EQ(picture->get_allocated_width(), 160);
    EXPECT_EQ(spoken(card->exportButton()), "Export\u2026");
    card->exportButton()->clicked();
    card->exportButton()->clicked();
    EXPECT_EQ(launched, 2);
    EXPECT_EQ(from, card);
}

TEST(ExportPreviewSchema, TheItemDescribesItsDataAndIsTheLast) {
    const auto item = buildExportCardPreviewItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "ExportCardPreview");
    EXPECT_EQ(item.dataSchema["required"], (Json{"caseTitle", "brandOnly"}));
    EXPECT_EQ(item.dataSchema["properties"]["watermark"]["required"], (Json{"id"}));
    EXPECT_FALSE(platform::genui::validateSchema(item.dataSchema, Json{{"caseTitle", "A"}, {"brandOnly", true}}));
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, Json{{"caseTitle", "A"}}));
    const auto& makers = dentalCatalogRegistrations();
    ASSERT_FALSE(makers.empty());
    EXPECT_EQ(makers.back(), &buildExportCardPreviewItem);
}

class ExportPreviewSheetTest : public UiTest {
protected:
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
        F::appFlavor = std::nullopt;
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
};

TEST_F(ExportPreviewSheetTest, TheCaseCardOfTheLocalBackendAndItsExportSheet) {
    F::appFlavor = Flavor::prod;
    app.start();
    platform::ProviderScope::attach(*content, *app.container);
    auto* notices = Gtk::make_managed<platform::SnackbarHost>();
    auto* sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, devserver::demoCaseId("crown-upper-molar"), std::nullopt);
    notices->add(*sheet);
    content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
    window->resize(900, 900);
    window->show_all();
    pump();
    sheet->input().set_text("Show me the export card for this case");
    sheet->sendButton().clicked();
    ASSERT_TRUE(app.runUntil([&] { return !sheet->busy() && sheet->queued() == 0; }));
    pump();
    auto* card = findOf<VeskaExportCardPreview>(sheet);
    ASSERT_TRUE(card);
    EXPECT_EQ(labelText(card, "veska-export-card-preview-title-value"), "Ceramic crown \u00B7 #3");
    EXPECT_EQ(labelText(card, "veska-export-card-preview-clinician-value").rfind("Dana Reyes", 0), 0u);
    EXPECT_EQ(labelText(card, "veska-export-card-preview-photos-value"),
              "Off: photos stay in Quorvane until de-identification is verified");
    viewtest::screenshotIfAsked(*window, "export_card_preview");
}

}  // namespace
}  // namespace quorvane

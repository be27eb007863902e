// The case export sheet in a window over answered backends: the mark
// decision and the file names, what the card shows for the photo's check,
// the marks, the review, and the save and share flows with their
// authorisation, breadcrumbs and failures; keyboard reach and Escape.
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <deque>
#include <fstream>
#include <set>

#include "app/config/files/files_enabled.h"
#include "app/config/theme/theme_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/repositories/watermark/watermark_repository.h"
#include "app/services/export/export_file_saver.h"
#include "app/services/export/export_photo_loader.h"
#include "app/services/save/artifact_saver.h"
#include "app/views/cases/export/case_export_renderer.h"
#include "app/views/cases/export/case_export_sheet.h"
#include "app/views/cases/export/export_providers.h"
#include "platform/state/providers.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/services/save/fake_save_parts.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"

namespace export_sheet_test {
namespace {

using namespace quorvane;

// ---------------------------------------------------------------------------
// Tables.

ResolvedWatermark resolvedMark(const std::string& id, bool usable, bool withImage = true) {
    ResolvedWatermark r;
    r.asset.id = id;
    r.asset.usable = usable;
    if (withImage) r.image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 4, 4);
    return r;
}

TEST(DecideExportMark, EachIdAndMark) {
    struct Case {
        const char* what;
        std::string id;
        std::optional<ResolvedWatermark> resolved;
        bool product;
        bool custom;
        bool unmarked;
        bool notReady;
    };
    const std::vector<Case> cases = {
        {"no mark", "__none__", std::nullopt, false, false, true, false},
        {"no mark even with a mark at hand", "__none__", resolvedMark("__none__", true), false, false, true, false},
        {"the product mark", "quorvane", std::nullopt, true, false, false, false},
        {"a usable custom mark", "m1", resolvedMark("m1", true), false, true, false, false},
        {"a custom mark not yet loaded", "m1", std::nullopt, true, false, false, true},
        {"a custom mark without its image", "m1", resolvedMark("m1", true, false), true, false, false, true},
        {"a locked custom mark", "m1", resolvedMark("m1", false), true, false, false, true},
        {"another mark's image", "m1", resolvedMark("m2", true), true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExportMarkDecision d = decideExportMark(c.id, c.resolved);
        EXPECT_EQ(d.markId, c.id);
        EXPECT_EQ(d.showQuorvaneMark, c.product);
        EXPECT_EQ(d.customMark.has_value(), c.custom);
        EXPECT_EQ(d.isUnmarked(), c.unmarked);
        EXPECT_EQ(d.markNotReady(), c.notReady);
    }
}

TEST(CaseExportFileName, RatioAndSixHexDigitsFromTheSource) {
    struct Case {
        CaseExportPreset preset;
        std::vector<int> digits;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{
             {CaseExportPreset::portrait45, {0, 10, 1, 11, 2, 12}, "quorvane-case-4x5-0a1b2c.png"},
             {CaseExportPreset::story916, {15, 15, 15, 15, 15, 15}, "quorvane-case-9x16-ffffff.png"},
             {CaseExportPreset::square, {9, 0, 0, 0, 0, 1}, "quorvane-case-1x1-900001.png"},
         }) {
        std::size_t next = 0;
        EXPECT_EQ(caseExportFileName(c.preset, [&] { return c.digits[next++]; }), c.name);
        EXPECT_EQ(next, 6u);
    }
    // From the kernel's source: two names differ only in their last six.
    const std::string a = caseExportFileName(CaseExportPreset::portrait45, secureHexDigit);
    std::string b = caseExportFileName(CaseExportPreset::portrait45, secureHexDigit);
    for (int i = 0; i < 8 && b == a; ++i) b = caseExportFileName(CaseExportPreset::portrait45, secureHexDigit);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.substr(0, 18), "quorvane-case-4x5-");
    EXPECT_EQ(a.substr(0, 18), b.substr(0, 18));
    EXPECT_NE(a, b);
    for (char ch : a.substr(18, 6)) EXPECT_TRUE(std::isxdigit(ch) && !std::isupper(ch)) << a;
}

// ---------------------------------------------------------------------------
// Answered backends.

class AnsweredDeid : public PhotoDeidRepository {
public:
    std::map<std::string, PhotoDeidStatus> statuses;
    std::vector<std::pair<std::string, bool>> checks;  // id, refresh
    std::vector<std::string> authorized;
    std::optional<std::string> refusal;
    platform::Future<PhotoDeidStatus> check(std::string photoId, bool refresh) override {
        checks.emplace_back(photoId, refresh);
        auto it = statuses.find(photoId);
        return platform::makeReadyFuture(it == statuses.end() ? PhotoDeidStatus::unknownStatus() : it->second);
    }
    platform::Future<std::optional<std::string>> authorizeExport(std::string photoId) override {
        authorized.push_back(photoId);
        return platform::makeReadyFuture(refusal);
    }
    int checksOf(const std::string& id) const {
        int n = 0;
        for (const auto& c : checks) n += c.first == id;
        return n;
    }
};

class AnsweredFileSaver : public ExportFileSaver {
public:
    ExportDelivery answer = ExportDelivery::shared;
    struct Delivered {
        std::vector<unsigned char> bytes;
        std::string fileName;
        std::string mimeType;
    };
    std::vector<Delivered> delivered;
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char> bytes, std::string fileName,
                                             std::optional<platform::ShareOrigin>, std::string mimeType,
                                             std::optional<std::string>) override {
        delivered.push_back({std::move(bytes), std::move(fileName), std::move(mimeType)});
        return platform::makeReadyFuture(answer);
    }
};

class AnsweredMultiSaver : public ExportMultiFileSaver {
public:
    std::vector<std::vector<ExportFile>> delivered;
    platform::Future<ExportDelivery> deliverAll(Gtk::Widget&, std::vector<ExportFile> files, std::string,
                                                std::optional<platform::ShareOrigin>) override {
        delivered.push_back(std::move(files));
        return platform::makeReadyFuture(ExportDelivery::shared);
    }
};

class AnsweredCdt : public CdtRepository {
public:
    platform::Future<CdtCodeList> listCodes(std::optional<std::string>) override {
        auto list = std::make_shared<std::vector<CdtCode>>();
        CdtCode crown;
        crown.code = "D2740";
        crown.shortLabel = "Crown";
        list->push_back(crown);
        return platform::makeReadyFuture(CdtCodeList(list));
    }
    platform::Future<CdtStageList> stagesForCode(std::string) override {
        auto list = std::make_shared<std::vector<CdtProcedureStage>>();
        list->push_back({"post_op", "After cementation", 1});
        return platform::makeReadyFuture(CdtStageList(list));
    }
};

// The photo's bytes without a network: a small PNG, or none.
class AnsweredPhotoLoader : public ExportPhotoLoader {
public:
    AnsweredPhotoLoader() : ExportPhotoLoader(Parts{}) {}
    bool fails = false;
    int loads = 0;
    platform::Future<std::optional<std::vector<std::uint8_t>>> load(bool, std::string, std::string) override {
        ++loads;
        if (fails) return platform::makeReadyFuture(std::optional<std::vector<std::uint8_t>>());
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 64, 48);
        auto cr = Cairo::Context::create(surface);
        cr->set_source_rgb(0.8, 0.2, 0.2);
        cr->paint();
        return platform::makeReadyFuture(std::optional<std::vector<std::uint8_t>>(CaseExportRenderer::encodePng(surface)));
    }
};

PhotoModel photoOf(const std::string& id, bool enhanced = true) {
    PhotoModel p;
    p.id = id;
    p.signedUrl = "https://storage.example/" + id + ".jpg";
    if (enhanced) p.enhancedUrl = "https://storage.example/" + id + "-enhanced.jpg";
    p.procedureStage = "post_op";
    p.cdtCode = "D2740";
    return p;
}

PhotoDeidStatus clearStatus(PhotoExportVariant variant = PhotoExportVariant::enhanced) {
    PhotoDeidStatus s;
    s.state = PhotoDeidState::clear;
    s.variant = variant;
    return s;
}

class ExportSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override { dir = g_dir_make_tmp("export-sheet-XXXXXX", nullptr); }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        for (const auto& f : written) g_remove(f.c_str());
        g_rmdir(dir.c_str());
    }

    CaseModel caseOf(const std::string& owner, std::vector<PhotoModel> photos = {}) {
        CaseFields f;
        f.id = "case-1";
        f.ownerId = owner;
        f.title = "Crown on 30 \u00b7 2024-05-01";
        f.primaryCdtCode = "D2740";
        f.photos = std::move(photos);
        return CaseModel(f);
    }
    void open(const CaseModel& theCase, std::optional<PhotoModel> photo = std::nullopt,
              std::vector<platform::ProviderOverride> extra = {}, bool startOnInstagram = false) {
        platform::ProviderContainer::Options o;
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        UserModel me;
        me.id = memberId;
        me.defaultWatermarkId = defaultMark;
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(me)));
        o.overrides.push_back(
            photoDeidRepositoryProvider.overrideWithValue(std::static_pointer_cast<PhotoDeidRepository>(deid)));
        o.overrides.push_back(exportFileSaverProvider.overrideWithValue(std::static_pointer_cast<ExportFileSaver>(saver)));
        o.overrides.push_back(
            exportMultiFileSaverProvider.overrideWithValue(std::static_pointer_cast<ExportMultiFileSaver>(multi)));
        o.overrides.push_back(
            exportPhotoLoaderProvider.overrideWithValue(std::static_pointer_cast<ExportPhotoLoader>(photos)));
        o.overrides.push_back(exportWatermarkOptionsProvider.overrideWithValue(marks));
        o.overrides.push_back(cdtRepositoryProvider.overrideWithValue(std::static_pointer_cast<CdtRepository>(cdt)));
        o.overrides.push_back(caseExportBreadcrumbsProvider.overrideWithValue(
            CaseExportBreadcrumbs([this](const std::string& t) { crumbs.push_back(t); })));
        o.overrides.push_back(filesEnabledProvider.overrideWithValue(false));
        o.overrides.push_back(
            saveLocationDialogProvider.overrideWithValue(std::static_pointer_cast<SaveLocationDialog>(dialog)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        page = Gtk::make_managed<Gtk::Box>();
        auto hosted = viewtest::hostedWindow(*container, *page, windowWidth, windowHeight);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        viewtest::settle(loop);
        closed = std::make_shared<bool>(false);
        auto showing = CaseExportSheet::show(*page, *container, theCase, std::move(photo), startOnInstagram);
        showing.onResult([c = closed](const auto*, std::exception_ptr) { *c = true; });
        viewtest::settle(loop);
    }
    CaseExportSheetView* sheet() {
        auto all = viewtest::findAll(window.get(), "case-export-sheet");
        return all.empty() ? nullptr : dynamic_cast<CaseExportSheetView*>(all.front());
    }
    Gtk::Widget* onScreen(const std::string& key) {
        auto all = viewtest::findAll(window.get(), key);
        return all.empty() ? nullptr : all.front();
    }
    void press(const std::string& key) {
        auto* b = dynamic_cast<Gtk::Button*>(onScreen(key));
        ASSERT_TRUE(b) << key;
        ASSERT_TRUE(b->get_sensitive()) << key;
        b->clicked();
        viewtest::settle(loop);
    }
    std::string textOf(const std::string& key) {
        auto* l = dynamic_cast<Gtk::Label*>(onScreen(key));
        return l ? std::string(l->get_text()) : std::string();
    }
    void review() {
        press("export-continue-button");
        auto* box = dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"));
        ASSERT_TRUE(box);
        box->set_active(true);
        viewtest::settle(loop);
    }
    bool recorded(const std::string& crumb) const {
        return std::find(crumbs.begin(), crumbs.end(), crumb) != crumbs.end();
    }

    std::string snack() { return snacks ? snacks->currentMessage() : ""; }

    platform::TestEventLoop loop;
    std::string dir;
    std::vector<std::string> written;
    std::string memberId = "member-owner";
    int windowWidth = 1000;
    int windowHeight = 1100;
    UserModel::Text defaultMark;
    std::vector<WatermarkAsset> marks;
    std::shared_ptr<AnsweredDeid> deid = std::make_shared<AnsweredDeid>();
    std::shared_ptr<AnsweredFileSaver> saver = std::make_shared<AnsweredFileSaver>();
    std::shared_ptr<AnsweredMultiSaver> multi = std::make_shared<AnsweredMultiSaver>();
    std::shared_ptr<AnsweredPhotoLoader> photos = std::make_shared<AnsweredPhotoLoader>();
    std::shared_ptr<AnsweredCdt> cdt = std::make_shared<AnsweredCdt>();
    std::shared_ptr<save_test::AnsweredSaveDialog> dialog = std::make_shared<save_test::AnsweredSaveDialog>();
    std::vector<std::string> crumbs;
    std::shared_ptr<bool> closed;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* page = nullptr;
    platform::SnackbarHost* snacks = nullptr;
};

TEST_F(ExportSheetTest, TheOwnersClearedCoverPhotoIsOnTheCardWithItsLabels) {
    deid->statuses["p1"] = clearStatus();
    open(caseOf(memberId, {photoOf("p1")}));
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(recorded("ExportCaseCardOpened"));
    EXPECT_EQ(sheet()->step(), _ExportStep::configure);
    EXPECT_TRUE(sheet()->photoOnCard());
    EXPECT_NE(onScreen("export-photo-deid-passed"), nullptr);
    EXPECT_EQ(onScreen("export-photo-note"), nullptr);
    EXPECT_EQ(sheet()->card().title, "Crown on 30");
    EXPECT_EQ(sheet()->card().procedureLabels, std::vector<std::string>{"Crown"});
    EXPECT_EQ(sheet()->card().stageLabel, std::optional<std::string>("After cementation"));
    EXPECT_EQ(sheet()->card().clinicianLine, "Unknown");
    EXPECT_TRUE(sheet()->card().showQuorvaneMark);
    for (const char* key : {"export-preset-portrait45", "export-preset-square", "export-preset-story916",
                            "export-preset-portrait45-label", "export-preset-story916-ratio", "export-card-theme",
                            "export-continue-button"})
        EXPECT_NE(onScreen(key), nullptr) << key;
}

TEST_F(ExportSheetTest, WhatTheCardShowsForEachPhotoState) {
    struct Case {
        const char* what;
        bool owner;
        bool givePhoto;
        std::optional<PhotoDeidStatus> status;
        bool originalShown;
        bool loadFails;
        std::optional<std::string> note;
        bool retry;
        bool onCard;
    };
    PhotoDeidStatus text;
    text.state = PhotoDeidState::textFound;
    const std::vector<Case> cases = {
        {"not the owner, no photo given", false, false, clearStatus(), false, false, std::nullopt, false, false},
        {"not the owner, a photo given", false, true, clearStatus(), false, false, std::nullopt, false, true},
        {"checked for the other variant", true, false, clearStatus(PhotoExportVariant::enhanced), true, false,
         std::string("We could not check this photo. Try again."), true, false},
        {"text burned in", true, false, text, false, false, deidReasonFor(text), false, false},
        {"the image did not load", true, false, clearStatus(), false, true,
         std::string("The photo did not load, so the card shows the procedure instead. Try again."), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        deid = std::make_shared<AnsweredDeid>();
        photos = std::make_shared<AnsweredPhotoLoader>();
        photos->fails = c.loadFails;
        PhotoModel photo = photoOf("p1");
        if (c.originalShown) photo.displayVariant = "original";
        if (c.status) deid->statuses["p1"] = *c.status;
        open(caseOf(c.owner ? memberId : "someone-else", {photo}),
             c.givePhoto ? std::optional<PhotoModel>(photo) : std::nullopt);
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->photoOnCard(), c.onCard);
        EXPECT_EQ(onScreen("export-photo-note") != nullptr, c.note.has_value());
        if (c.note) EXPECT_EQ(textOf("export-photo-note"), *c.note);
        EXPECT_EQ(onScreen("export-photo-retry") != nullptr, c.retry);
    }
}

TEST_F(ExportSheetTest, TryAgainChecksAgainWithRefreshOrLoadsThePhotoAgain) {
    PhotoModel photo = photoOf("p1");
    photo.displayVariant = "original";
    deid->statuses["p1"] = clearStatus(PhotoExportVariant::enhanced);
    open(caseOf(memberId, {photo}));
    const int before = deid->checksOf("p1");
    // The check now covers the original.
    deid->statuses["p1"] = clearStatus(PhotoExportVariant::original);
    press("export-photo-retry");
    ASSERT_FALSE(deid->checks.empty());
    EXPECT_TRUE(std::find(deid->checks.begin(), deid->checks.end(), std::make_pair(std::string("p1"), true)) !=
                deid->checks.end());
    EXPECT_GT(deid->checksOf("p1"), before + 1) << "the status is fetched again afterwards";
    EXPECT_TRUE(sheet()->photoOnCard());

    photos->fails = true;
    TearDown();
    SetUp();
    deid->statuses["p1"] = clearStatus();
    open(caseOf(memberId, {photoOf("p1")}));
    ASSERT_FALSE(sheet()->photoOnCard());
    photos->fails = false;
    const int loads = photos->loads;
    press("export-photo-retry");
    EXPECT_GT(photos->loads, loads);
    EXPECT_TRUE(sheet()->photoOnCard());
}

TEST_F(ExportSheetTest, TheMarkFollowsTheChoiceAndSaysWhenItIsNotReady) {
    WatermarkAsset text;
    text.id = "mark-text";
    text.name = "@drreyes";
    text.usable = true;
    text.kind = WatermarkKind::text;
    text.isSystem = false;
    marks = {text};
    defaultMark = std::string("mark-gone");
    open(caseOf(memberId));
    // A default that is not offered starts on the product mark.
    EXPECT_TRUE(sheet()->card().showQuorvaneMark);
    EXPECT_EQ(onScreen("export-mark-fallback-note"), nullptr);
    press("watermark-option-mark-text");
    // Its image never arrives (it has none): the product mark instead, said so.
    EXPECT_TRUE(sheet()->card().showQuorvaneMark);
    EXPECT_EQ(textOf("export-mark-fallback-note"),
              "That mark is not ready yet, so this card will carry the Quorvane mark instead.");
    press("watermark-option-none");
    EXPECT_FALSE(sheet()->card().showQuorvaneMark);
    EXPECT_FALSE(sheet()->card().customMark);
    EXPECT_EQ(onScreen("export-mark-fallback-note"), nullptr);
}

TEST_F(ExportSheetTest, SizeAndBackgroundChangeTheCard) {
    open(caseOf(memberId));
    press("export-preset-story916");
    EXPECT_EQ(sheet()->preset(), CaseExportPreset::story916);
    EXPECT_EQ(sheet()->card().preset, CaseExportPreset::story916);
    auto* dark = dynamic_cast<platform::SegmentedControl*>(onScreen("export-card-theme"));
    ASSERT_TRUE(dark);
    dark->segment("dark")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(sheet()->card().theme, CaseExportTheme::dark);
}

TEST_F(ExportSheetTest, ACardWithoutThePhotoIsSharedWithoutAnAuthorisation) {
    open(caseOf("someone-else"));
    ASSERT_NO_FATAL_FAILURE(review());
    EXPECT_NE(onScreen("phi-gate-share"), nullptr);
    press("phi-share-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return *closed; }));
    EXPECT_TRUE(deid->authorized.empty());
    ASSERT_EQ(saver->delivered.size(), 1u);
    EXPECT_EQ(saver->delivered[0].mimeType, "image/png");
    EXPECT_EQ(saver->delivered[0].fileName.substr(0, 18), "quorvane-case-4x5-");
    EXPECT_TRUE(recorded("ExportCaseCardCompleted:4:5:shared:photo=false"));
    // The card as a PNG at the preset's size.
    auto image = CaseExportRenderer::decodeImage({saver->delivered[0].bytes.begin(), saver->delivered[0].bytes.end()});
    viewtest::settle(loop);
    ASSERT_TRUE(image.isReady());
    ASSERT_TRUE(image.get());
    EXPECT_EQ(image.get()->get_width(), 1080);
    EXPECT_EQ(image.get()->get_height(), 1350);
}

TEST_F(ExportSheetTest, ARefusalShowsItsTextAndTheStatusIsFetchedAgain) {
    deid->statuses["p1"] = clearStatus();
    deid->refusal = "Exporting cards is turned off right now. Try again later.";
    open(caseOf(memberId, {photoOf("p1")}));
    ASSERT_NO_FATAL_FAILURE(review());
    const int checks = deid->checksOf("p1");
    press("phi-share-button");
    EXPECT_EQ(deid->authorized, std::vector<std::string>{"p1"});
    EXPECT_TRUE(saver->delivered.empty());
    EXPECT_EQ(sheet()->step(), _ExportStep::confirm);
    EXPECT_FALSE(sheet()->busy());
    EXPECT_EQ(textOf("export-error"), "Exporting cards is turned off right now. Try again later.");
    EXPECT_GT(deid->checksOf("p1"), checks);
}

TEST_F(ExportSheetTest, ADismissedShareKeepsTheSheetOnItsReview) {
    saver->answer = ExportDelivery::dismissed;
    deid->statuses["p1"] = clearStatus();
    open(caseOf(memberId, {photoOf("p1")}));
    ASSERT_NO_FATAL_FAILURE(review());
    press("phi-share-button");
    EXPECT_EQ(deid->authorized, std::vector<std::string>{"p1"});
    ASSERT_EQ(saver->delivered.size(), 1u);
    EXPECT_FALSE(*closed);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->step(), _ExportStep::confirm);
    EXPECT_FALSE(sheet()->busy());
    EXPECT_TRUE(recorded("ExportCaseCardDismissed"));
    for (const auto& c : crumbs) EXPECT_EQ(c.find("ExportCaseCardCompleted"), std::string::npos) << c;
    // The review stays ticked: sharing again needs no second tick.
    auto* box = dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->get_active());
    EXPECT_TRUE(onScreen("phi-share-button")->get_sensitive());
}

TEST_F(ExportSheetTest, SavingAStoryCardToDownloadWritesItsPngUnderTheRule) {
    open(caseOf(memberId));
    press("export-preset-story916");
    ASSERT_NO_FATAL_FAILURE(review());
    press("phi-save-to-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return onScreen("save-destination-download") != nullptr; }))
        << "the review was done: the Save-to sheet opens on its destinations";
    press("save-destination-download");
    const std::string path = dir + "/card.png";
    written.push_back(path);
    dialog->paths.push_back(path);
    press("save-artifact-confirm-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return onScreen("save-artifact-done-button") != nullptr; }));
    ASSERT_EQ(dialog->asked.size(), 1u);
    const std::string name = dialog->asked[0].suggestedName;
    EXPECT_EQ(name.substr(0, 19), "quorvane-case-9x16-");
    EXPECT_EQ(name.size(), 19u + 6u + 4u);
    auto png = Cairo::ImageSurface::create_from_png(path);
    EXPECT_EQ(png->get_width(), 1080);
    EXPECT_EQ(png->get_height(), 1920);
    press("save-artifact-done-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return *closed; }));
    EXPECT_TRUE(recorded("ExportCaseCardCompleted:9:16:save_download:photo=false"));
}

TEST_F(ExportSheetTest, ACancelledSaveLeavesTheExportSheetOnItsReview) {
    open(caseOf(memberId));
    ASSERT_NO_FATAL_FAILURE(review());
    press("phi-save-to-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return onScreen("save-destination-download") != nullptr; }));
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    viewtest::settle(loop);
    ASSERT_TRUE(sheet());
    EXPECT_FALSE(*closed);
    EXPECT_EQ(sheet()->step(), _ExportStep::confirm);
    EXPECT_FALSE(sheet()->error());
    EXPECT_FALSE(sheet()->busy());
}

TEST_F(ExportSheetTest, EveryControlIsReachedByTabAndEscapeCloses) {
    open(caseOf(memberId));
    std::set<std::string> reached;
    for (int i = 0; i < 40; ++i) {
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
        if (Gtk::Widget* f = window->get_focus()) reached.insert(f->get_name());
    }
    for (const char* key : {"export-preset-portrait45", "export-preset-square", "export-preset-story916",
                            "watermark-option-quorvane", "export-continue-button"})
        EXPECT_TRUE(reached.count(key)) << key;
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return *closed; }));
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(ExportSheetTest, TheInstagramPaneFollowsTheTargetAndRemembersTheFeedSize) {
    open(caseOf(memberId));
    press("export-preset-square");
    press("export-instagram-button");
    EXPECT_TRUE(recorded("InstagramShareOpened"));
    EXPECT_EQ(sheet()->step(), _ExportStep::instagram);
    EXPECT_EQ(sheet()->target(), InstagramShareTarget::feed);
    EXPECT_NE(onScreen("instagram-feed-ratio"), nullptr);
    // Fewer than two cleared photos: no carousel switch.
    EXPECT_EQ(onScreen("instagram-carousel-toggle"), nullptr);
    press("instagram-target-story");
    EXPECT_EQ(sheet()->preset(), CaseExportPreset::story916);
    EXPECT_EQ(onScreen("instagram-feed-ratio"), nullptr);
    press("instagram-target-feed");
    EXPECT_EQ(sheet()->preset(), CaseExportPreset::square) << "back to the size chosen before";
    press("instagram-back-button");
    EXPECT_EQ(sheet()->step(), _ExportStep::configure);
    EXPECT_FALSE(sheet()->target());

    // From the story size, the pane opens on the story.
    press("export-preset-story916");
    press("export-instagram-button");
    EXPECT_EQ(sheet()->target(), InstagramShareTarget::story);
}

TEST_F(ExportSheetTest, TheCaptionEditAndItsNotes) {
    open(caseOf(memberId), std::nullopt, {}, true);
    ASSERT_EQ(sheet()->step(), _ExportStep::instagram);
    EXPECT_TRUE(recorded("InstagramShareOpened"));
    auto* field = dynamic_cast<Gtk::TextView*>(onScreen("instagram-caption-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(std::string(field->get_buffer()->get_text()), sheet()->defaultCaption());
    EXPECT_EQ(onScreen("instagram-caption-reset"), nullptr);
    field->get_buffer()->set_text("Seen 2024-05-01 #a #b #c #d #e #f");
    viewtest::settle(loop);
    EXPECT_EQ(sheet()->captionOverride(), std::optional<std::string>("Seen 2024-05-01 #a #b #c #d #e #f"));
    EXPECT_NE(onScreen("instagram-caption-date-note"), nullptr);
    EXPECT_NE(onScreen("instagram-caption-hashtag-note"), nullptr);
    EXPECT_NE(onScreen("instagram-caption-reset"), nullptr);
    // Typing the default back clears the override.
    field->get_buffer()->set_text(sheet()->defaultCaption());
    viewtest::settle(loop);
    EXPECT_FALSE(sheet()->captionOverride());
    EXPECT_EQ(onScreen("instagram-caption-reset"), nullptr);
}

TEST_F(ExportSheetTest, AnInstagramShareCopiesTheCaptionAndADismissalKeepsTheReview) {
    saver->answer = ExportDelivery::dismissed;
    open(caseOf(memberId), std::nullopt, {}, true);
    auto* field = dynamic_cast<Gtk::TextView*>(onScreen("instagram-caption-field"));
    field->get_buffer()->set_text("My crown case #crown");
    viewtest::settle(loop);
    press("instagram-continue-button");
    EXPECT_EQ(sheet()->step(), _ExportStep::confirm);
    EXPECT_NE(onScreen("phi-gate-feed"), nullptr);
    EXPECT_EQ(onScreen("phi-save-to-button"), nullptr);
    EXPECT_NE(onScreen("instagram-caption-preview"), nullptr);
    auto* box = dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"));
    box->set_active(true);
    viewtest::settle(loop);
    press("phi-share-button");
    ASSERT_EQ(saver->delivered.size(), 1u);
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "My crown case #crown");
    EXPECT_FALSE(*closed);
    EXPECT_EQ(sheet()->step(), _ExportStep::confirm);
    EXPECT_FALSE(sheet()->busy());
    EXPECT_TRUE(recorded("InstagramShareDismissed:feed:4:5:dismissed:photo=false:cards=1:captionEdited=true"));

    saver->answer = ExportDelivery::shared;
    press("phi-share-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return *closed; }));
    EXPECT_TRUE(recorded("InstagramShareCompleted:feed:4:5:shareSheet:photo=false:cards=1:captionEdited=true"));
    EXPECT_EQ(snack(), "Caption copied, paste it in Instagram");
    EXPECT_FALSE(viewtest::findAll(window.get(), "instagram-caption-toast").empty());
}

TEST_F(ExportSheetTest, TheInstagramAndReviewPanesAreReachedByTab) {
    open(caseOf(memberId), std::nullopt, {}, true);
    auto reachedBy = [&](int tabs) {
        std::set<std::string> reached;
        for (int i = 0; i < tabs; ++i) {
            viewtest::sendKey(*window, loop, GDK_KEY_Tab);
            if (Gtk::Widget* f = window->get_focus()) reached.insert(f->get_name());
        }
        return reached;
    };
    auto reached = reachedBy(30);
    for (const char* key : {"instagram-back-button", "instagram-target-feed", "instagram-target-story",
                            "instagram-caption-field", "instagram-continue-button"})
        EXPECT_TRUE(reached.count(key)) << key;
    press("instagram-continue-button");
    reached = reachedBy(30);
    for (const char* key : {"export-back-button", "phi-review-checkbox"}) EXPECT_TRUE(reached.count(key)) << key;
    // Space ticks the box from the keyboard; the action then takes the focus too.
    auto* box = dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"));
    box->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_space);
    EXPECT_TRUE(box->get_active());
    reached = reachedBy(30);
    EXPECT_TRUE(reached.count("phi-share-button"));
}

// The three panes at a desktop size and a narrow one, light and dark, for a
// person to look at (QUORVANE_SCREENSHOT_DIR).
TEST_F(ExportSheetTest, ThePanesForAPersonToLookAt) {
    for (const auto& [w, h, name] : std::vector<std::tuple<int, int, std::string>>{{1440, 900, "wide"},
                                                                                  {480, 900, "narrow"}}) {
        TearDown();
        SetUp();
        windowWidth = w;
        windowHeight = h;
        deid = std::make_shared<AnsweredDeid>();
        deid->statuses["p1"] = clearStatus();
        open(caseOf(memberId, {photoOf("p1")}));
        ASSERT_TRUE(sheet());
        viewtest::shotLightAndDark(*window, loop, "case-export-configure-" + name);
        press("export-instagram-button");
        viewtest::shotLightAndDark(*window, loop, "case-export-instagram-" + name);
        press("instagram-continue-button");
        ASSERT_NE(onScreen("phi-gate-feed"), nullptr);
        viewtest::shotLightAndDark(*window, loop, "case-export-confirm-" + name);
    }
}

class CarouselTest : public ExportSheetTest {
protected:
    // A case of `n` photos, each cleared unless listed.
    CaseModel photosCase(int n, std::set<int> notCleared = {}, std::optional<std::string> owner = std::nullopt) {
        std::vector<PhotoModel> list;
        for (int i = 0; i < n; ++i) {
            list.push_back(photoOf("p" + std::to_string(i)));
            PhotoDeidStatus text;
            text.state = PhotoDeidState::textFound;
            deid->statuses["p" + std::to_string(i)] = notCleared.count(i) ? text : clearStatus();
        }
        return caseOf(owner.value_or(memberId), list);
    }
    void toTheCarouselReview() {
        auto* toggle = dynamic_cast<Gtk::Switch*>(onScreen("instagram-carousel-toggle"));
        ASSERT_TRUE(toggle);
        toggle->set_active(true);
        viewtest::settle(loop);
        press("instagram-continue-button");
        ASSERT_NE(onScreen("phi-gate-carousel"), nullptr);
        dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"))->set_active(true);
        viewtest::settle(loop);
    }
};

TEST_F(CarouselTest, TwelveClearedPhotosMakeACarouselOfTheFirstTenTheSheetsPhotoFirst) {
    CaseModel c = photosCase(12, {1});
    open(c, c.photos()[5], {}, true);
    std::vector<std::string> expected = {"p5", "p0", "p2", "p3", "p4", "p6", "p7", "p8", "p9", "p10"};
    EXPECT_EQ(sheet()->carouselPhotoIds(), expected);
    ASSERT_NO_FATAL_FAILURE(toTheCarouselReview());
    EXPECT_NE(onScreen("instagram-carousel-strip"), nullptr);
    press("phi-share-button");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return *closed; }));
    ASSERT_EQ(multi->delivered.size(), 1u);
    ASSERT_EQ(multi->delivered[0].size(), 10u);
    std::set<std::string> names;
    for (const auto& f : multi->delivered[0]) names.insert(f.fileName);
    EXPECT_EQ(names.size(), 10u) << "every card has a name of its own";
    EXPECT_EQ(deid->authorized, expected);
    EXPECT_TRUE(recorded("InstagramShareCompleted:feed:4:5:shareSheet:photo=true:cards=10:captionEdited=false"));
}

TEST_F(CarouselTest, OneClearedPhotoOffersNoCarouselAndAVisitorGetsNone) {
    open(photosCase(3, {1, 2}), std::nullopt, {}, true);
    EXPECT_EQ(onScreen("instagram-carousel-toggle"), nullptr);
    TearDown();
    SetUp();
    CaseModel c = photosCase(3, {}, std::string("someone-else"));
    open(c, c.photos()[0], {}, true);
    EXPECT_TRUE(sheet()->carouselPhotoIds().empty());
}

TEST_F(CarouselTest, APhotoNoLongerClearedOrRefusedStopsTheCarouselWithItsReason) {
    CaseModel c = photosCase(3);
    open(c, std::nullopt, {}, true);
    ASSERT_NO_FATAL_FAILURE(toTheCarouselReview());
    // The second photo's status turns to text found before the share.
    PhotoDeidStatus text;
    text.state = PhotoDeidState::textFound;
    deid->statuses["p1"] = text;
    platform::invalidate(*container, photoDeidStatusProvider("p1"));
    const int checks = deid->checksOf("p1");
    press("phi-share-button");
    viewtest::settle(loop);
    EXPECT_EQ(textOf("export-error"),
              "This photo has text burned in (a name, a date, a clinic label). Remove it before exporting.");
    EXPECT_GE(deid->checksOf("p1"), checks + 1);
    EXPECT_TRUE(multi->delivered.empty());
    EXPECT_FALSE(*closed);
}

}  // namespace
}  // namespace export_sheet_test

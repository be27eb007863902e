// The share-space sheet and the refer-to-practice button, each in a window
// of its own under Xvfb: the link, its explainer and its QR code (read back
// from a screenshot by a QR decoder), the share and copy actions, and the
// button's absence, labels and failed launch.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <zbar.h>

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/models/space/space_model.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/spaces/share/qr_code_view.h"
#include "app/views/spaces/share/refer_to_practice_button.h"
#include "app/views/spaces/share/share_space_sheet.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_link.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/share_service.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace share_space_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class RecordingClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        copied.push_back(text);
        return platform::Future<bool>::ready(works);
    }
    std::vector<std::string> copied;
    bool works = true;
};

class RecordingSharer : public LinkSharer {
public:
    platform::Future<void> share(Gtk::Widget&, const std::string& link, const platform::ShareOrigin& origin) override {
        links.push_back(link);
        origins.push_back(origin);
        return platform::makeReadyFuture();
    }
    std::vector<std::string> links;
    std::vector<platform::ShareOrigin> origins;
};

// Every QR code the decoder finds in the PNG.
std::vector<std::string> decodeQr(const std::string& png) {
    using namespace zbar;
    std::vector<std::string> out;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    if (pixbuf == nullptr) return out;
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::vector<unsigned char> gray(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            gray[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>((p[0] * 30 + p[1] * 59 + p[2] * 11) / 100);
        }
    }
    g_object_unref(pixbuf);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    zbar_image_set_data(image, gray.data(), gray.size(), nullptr);
    zbar_scan_image(scanner, image);
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
        out.emplace_back(zbar_symbol_get_data(s));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return out;
}

class ShareSpaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        clipboard = std::make_shared<RecordingClipboard>();
        sharer = std::make_shared<RecordingSharer>();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(textClipboardProvider.overrideWithValue(std::static_pointer_cast<TextClipboard>(clipboard)));
        o.overrides.push_back(linkSharerProvider.overrideWithValue(std::static_pointer_cast<LinkSharer>(sharer)));
        o.overrides.push_back(externalUrlLauncherProvider.overrideWithValue(ExternalUrlLauncher{
            [](const std::string&) { return platform::Future<bool>::ready(true); },
            [this](const std::string& url) {
                launched.push_back(url);
                return platform::Future<bool>::ready(launchWorks);
            }}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override { window.reset(); }

    // A window whose content has a snackbar host (or not) and the scope.
    void show(Gtk::Widget& content, bool withSnackbars = true, int width = 480, int height = 720) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        Gtk::Widget* top = &content;
        if (withSnackbars) {
            snackbars = Gtk::make_managed<platform::SnackbarHost>();
            snackbars->add(content);
            top = snackbars;
        }
        window->add(*top);
        platform::ProviderScope::attach(*top, *container);
        window->show_all();
        viewtest::paintFrames(*window, loop, 3);
    }

    SpaceModel space(Json extra) {
        Json j{{"id", "space-42"}, {"name", "Endo Forum"}, {"createdAt", "2026-01-01T00:00:00Z"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
        return SpaceModel::fromJson(j);
    }

    platform::TestEventLoop loop;
    std::shared_ptr<RecordingClipboard> clipboard;
    std::shared_ptr<RecordingSharer> sharer;
    std::vector<std::string> launched;
    bool launchWorks = true;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

TEST_F(ShareSpaceTest, TheQrCodeCarriesExactlyTheLinkShown) {
    auto* sheet = Gtk::make_managed<ShareSpaceSheet>(
        space({{"handle", "  Endo_Forum "}, {"isPrivate", false}, {"visibility", "public"}}), nullptr);
    show(*sheet);
    const std::string shown = sheet->linkLabel()->get_text();
    EXPECT_EQ(shown, Endpoints::publicSpaceLink(std::string("endo_forum"), "space-42"));
    EXPECT_NE(shown.find("/@endo_forum"), std::string::npos);
    EXPECT_EQ(sheet->explainerLabel()->get_text(), "Anyone on Quorvane with the link can find @endo_forum and join it.");
    EXPECT_TRUE(sheet->linkLabel()->get_selectable());
    const std::string png = uitest::screenshotDir() + "/share_space_sheet.png";
    viewtest::screenshot(*window, png);
    EXPECT_EQ(decodeQr(png), std::vector<std::string>{shown});

    const auto qr = uitest::accessibleOf(*sheet->qrBox());
    EXPECT_EQ(qr.role, ATK_ROLE_IMAGE);
    EXPECT_EQ(qr.name, "QR code for the space link " + shown);
    EXPECT_TRUE(uitest::accessibleOf(*sheet->qrCode()).excluded);
}

TEST_F(ShareSpaceTest, ASpaceWithoutAHandleSharesItsIdLink) {
    auto* sheet = Gtk::make_managed<ShareSpaceSheet>(space({{"isPrivate", false}, {"visibility", "organization"}}), nullptr);
    show(*sheet);
    EXPECT_EQ(sheet->link(), Endpoints::publicSpaceLink(std::nullopt, "space-42"));
    EXPECT_NE(sheet->link().find("/space/space-42"), std::string::npos);
    EXPECT_EQ(sheet->explainerLabel()->get_text(),
              "Anyone on Quorvane with the link can find this space. Only members can see what is inside.");
    const std::string png = uitest::screenshotDir() + "/share_space_sheet_id_link.png";
    viewtest::screenshot(*window, png);
    EXPECT_EQ(decodeQr(png), std::vector<std::string>{sheet->link()});
}

TEST_F(ShareSpaceTest, CopiesAndSharesTheLink) {
    auto* sheet = Gtk::make_managed<ShareSpaceSheet>(space({{"handle", "endo_forum"}}), nullptr);
    show(*sheet);
    sheet->copyButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(clipboard->copied, std::vector<std::string>{sheet->link()});
    EXPECT_EQ(snackbars->currentMessage(), "Space link copied");

    snackbars->clearSnackbars();
    clipboard->works = false;
    sheet->copyButton()->clicked();
    viewtest::settle(loop);
    EXPECT_NE(snackbars->currentMessage(), "Space link copied");

    sheet->shareButton()->clicked();
    viewtest::settle(loop);
    ASSERT_EQ(sharer->links, std::vector<std::string>{sheet->link()});
    // Anchored at the pressed button.
    EXPECT_EQ(sharer->origins[0].width, sheet->shareButton()->get_allocated_width());
    EXPECT_EQ(sharer->origins[0].height, sheet->shareButton()->get_allocated_height());
}

TEST_F(ShareSpaceTest, AQrCodeOfAnyLengthDecodesBack) {
    const std::string link = "https://quorvane.test/space/" + std::string(180, 'x');
    auto* qr = Gtk::make_managed<QrCodeView>(link, 320);
    show(*qr, false, 360, 360);
    const std::string png = uitest::screenshotDir() + "/share_space_qr_long.png";
    viewtest::screenshot(*window, png);
    EXPECT_EQ(decodeQr(png), std::vector<std::string>{link});
}

TEST_F(ShareSpaceTest, TheReferralButtonTakesNoRoomWithoutAUsableLink) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    std::vector<ReferToPracticeButton*> buttons;
    for (const char* link : {"http://smilecare.com/refer", "https://intranet/refer", "https://dana@smilecare.com/x",
                             "smilecare.com/refer", ""}) {
        buttons.push_back(Gtk::make_managed<ReferToPracticeButton>(
            ReferToPracticeButton::Params{.practiceName = "Smile Care", .referralFormUrl = std::string(link),
                                          .label = "Refer to this practice", .key = "space-refer-to-practice"}));
        column->pack_start(*buttons.back(), Gtk::PACK_SHRINK);
    }
    show(*column);
    for (auto* b : buttons) {
        EXPECT_EQ(b->button(), nullptr);
        EXPECT_FALSE(b->get_visible());
    }
    // Five of them together take no room at all.
    int minimum = 0, natural = 0;
    column->get_preferred_height(minimum, natural);
    EXPECT_EQ(natural, 0);
}

TEST_F(ShareSpaceTest, TheReferralButtonOpensTheTrimmedLinkAndNamesThePractice) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* plain = Gtk::make_managed<ReferToPracticeButton>(ReferToPracticeButton::Params{
        .practiceName = "Smile Care", .referralFormUrl = std::string("  https://smilecare.com/refer  ")});
    auto* custom = Gtk::make_managed<ReferToPracticeButton>(ReferToPracticeButton::Params{
        .practiceName = "Dana Reyes", .referralFormUrl = std::string("https://smilecare.com/refer"),
        .label = "Refer", .key = "referral_refer_u1"});
    column->pack_start(*plain, Gtk::PACK_SHRINK);
    column->pack_start(*custom, Gtk::PACK_SHRINK);
    show(*column);
    ASSERT_NE(plain->button(), nullptr);
    EXPECT_GE(plain->button()->get_allocated_height(), 48);
    EXPECT_EQ(uitest::accessibleOf(*plain->button()).name, "Refer to Smile Care");
    EXPECT_EQ(uitest::accessibleOf(*custom->button()).name, "Refer");
    EXPECT_EQ(custom->get_name(), "referral_refer_u1");
    plain->button()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(launched, std::vector<std::string>{"https://smilecare.com/refer"});
    EXPECT_EQ(snackbars->currentMessage(), "");

    launchWorks = false;
    plain->button()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), "Could not open the referral form.");
}

TEST_F(ShareSpaceTest, AFailedLaunchWithoutASnackbarHostIsSilent) {
    launchWorks = false;
    auto* button = Gtk::make_managed<ReferToPracticeButton>(ReferToPracticeButton::Params{
        .practiceName = "Smile Care", .referralFormUrl = std::string("https://smilecare.com/refer")});
    show(*button, false);
    button->button()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(launched.size(), 1u);
}

}  // namespace
}  // namespace share_space_test

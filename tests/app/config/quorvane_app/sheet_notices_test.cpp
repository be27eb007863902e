// Notices raised from inside a sheet of the application, mounted in a real
// window as main() mounts it: the share-space sheet's copy, its share that
// falls back to a copy, and a copy that fails each show their notice on
// screen over the sheet.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/button.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "app/views/spaces/share/share_space_sheet.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_link.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace sheet_notices_test {
namespace {

using namespace quorvane;
using namespace quorvane::authviewtest;

class Clipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        copied.push_back(text);
        return platform::Future<bool>::ready(works);
    }
    std::vector<std::string> copied;
    bool works = true;
};

// A desktop without a share dialog: the link is copied instead.
class NoShareDialog : public LinkSharer {
public:
    platform::Future<void> share(Gtk::Widget&, const std::string&, const platform::ShareOrigin&) override {
        return platform::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no share dialog")));
    }
};

class SheetNoticesTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AppJourneyTest::SetUp();
        wireAsTheStartUp();
        openTheApp(1200, 860,
                   {textClipboardProvider.overrideWithValue(std::static_pointer_cast<TextClipboard>(clipboard)),
                    linkSharerProvider.overrideWithValue(std::static_pointer_cast<LinkSharer>(
                        std::make_shared<NoShareDialog>()))});
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    }

    // The share-space sheet, opened over the page on screen.
    ShareSpaceSheet* openShareSheet() {
        const SpaceModel space = SpaceModel::fromJson(nlohmann::ordered_json{
            {"id", "space-42"}, {"name", "Endo Forum"}, {"handle", "endo_forum"}, {"createdAt", "2026-01-01T00:00:00Z"}});
        ShareSpaceSheet::show(*loginPage(), space).ignore();
        viewtest::settle(loop);
        ShareSpaceSheet* sheet = nullptr;
        for (auto* found : uitest::descendantsOf<ShareSpaceSheet>(*window))
            if (found->get_mapped()) sheet = found;
        if (sheet) viewtest::paintFrames(*window, loop, 2);
        return sheet;
    }

    platform::SnackbarHost& windowNotices() {
        auto* notices = platform::SnackbarHost::of(*loginPage());
        EXPECT_NE(notices, nullptr);
        return *notices;
    }

    // The notice `message` is on screen, drawn over the sheet.
    void expectShownOverTheSheet(ShareSpaceSheet& sheet, const std::string& message, const std::string& shot) {
        platform::SnackbarHost& notices = windowNotices();
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return notices.currentMessage() == message; }))
            << "on screen: \"" << notices.currentMessage() << "\"";
        viewtest::paintFrames(*window, loop, 3);
        Gtk::Widget* bar = notices.currentWidget();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->get_mapped());
        EXPECT_TRUE(sheet.get_mapped());
        EXPECT_TRUE(uitest::drawnOnTop(*bar, uitest::screenshotDir() + "/" + shot + ".png"));
    }

    std::shared_ptr<Clipboard> clipboard = std::make_shared<Clipboard>();
};

TEST_F(SheetNoticesTest, TheShareSheetsNoticesShowOverIt) {
    ShareSpaceSheet* sheet = openShareSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet finds the window's notices, which are drawn over its layer.
    EXPECT_EQ(platform::SnackbarHost::of(*sheet), &windowNotices());
    ASSERT_EQ(platform::OverlayHost::nearest(*sheet)->layerCount(), 1);

    struct Case {
        const char* name;
        bool clipboardWorks;
        Gtk::Button* (ShareSpaceSheet::*button)() const;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"copy", true, &ShareSpaceSheet::copyButton, "Space link copied"},
        {"share, copied instead", true, &ShareSpaceSheet::shareButton, "Link copied"},
        {"copy that fails", false, &ShareSpaceSheet::copyButton, "Couldn't copy. Please try again."},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowNotices().clearSnackbars();
        clipboard->works = c.clipboardWorks;
        const std::size_t copiesBefore = clipboard->copied.size();
        (sheet->*c.button)()->clicked();
        ASSERT_NO_FATAL_FAILURE(expectShownOverTheSheet(*sheet, c.notice, "share_sheet_notice_" + std::to_string(++shot)));
        EXPECT_EQ(clipboard->copied.size(), copiesBefore + 1);
        EXPECT_EQ(clipboard->copied.back(), sheet->link());
        // The sheet stays open under its notice.
        EXPECT_EQ(platform::OverlayHost::nearest(*sheet)->layerCount(), 1);
    }
}

}  // namespace
}  // namespace sheet_notices_test

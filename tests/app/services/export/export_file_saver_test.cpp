// The file savers over the kit's share dialog, with the desktop's choosers
// answered by the test.
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/services/export/export_file_saver.h"
#include "tests/platform/ui/viewer_test_support.h"
#include "ui_test_support.h"

namespace export_saver_test {
namespace {

using namespace quorvane;
using quorvane::testing::findButton;

class AnsweringDesktop : public platform::ShareDesktop {
public:
    std::optional<std::string> saveAnswer;
    std::optional<std::string> folderAnswer;
    std::optional<std::string> appAnswer = "org.example.Viewer.desktop";
    std::vector<std::string> askedTypes;
    std::vector<std::string> suggestedNames;
    std::vector<std::vector<std::string>> launched;

    platform::Future<std::optional<std::string>> chooseSaveLocation(Gtk::Widget&, const std::string& name) override {
        suggestedNames.push_back(name);
        return platform::makeReadyFuture(saveAnswer);
    }
    platform::Future<std::optional<std::string>> chooseApplication(Gtk::Widget&, const std::string& type) override {
        askedTypes.push_back(type);
        return platform::makeReadyFuture(appAnswer);
    }
    platform::Future<std::optional<std::string>> chooseFolder(Gtk::Widget&) override {
        return platform::makeReadyFuture(folderAnswer);
    }
    bool launch(const std::string&, const std::vector<std::string>& paths) override {
        launched.push_back(paths);
        return true;
    }
    platform::Future<bool> emailAvailable() override { return platform::makeReadyFuture(false); }
    platform::Future<bool> composeEmail(Gtk::Widget&, const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
        return platform::makeReadyFuture(false);
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

class ExportSaverTest : public UiTest {
protected:
    ExportSaverTest() {
        gchar* made = g_dir_make_tmp("export-saver-XXXXXX", nullptr);
        dir = made;
        g_free(made);
    }
    ~ExportSaverTest() override {
        platform::ShareService::removePrivateFiles();
        gchar* cmd = g_strdup_printf("rm -rf '%s'", dir.c_str());
        (void)system(cmd);
        g_free(cmd);
    }
    Gtk::Button* button(const std::string& label) { return findButton(host, label); }

    std::shared_ptr<AnsweringDesktop> desktop = std::make_shared<AnsweringDesktop>();
    std::shared_ptr<platform::ShareService> share = std::make_shared<platform::ShareService>(desktop);
    ExportFileSaverImpl singleImpl{share};
    ExportMultiFileSaverImpl severalImpl{share};
    ExportFileSaver& single = singleImpl;
    ExportMultiFileSaver& several = severalImpl;
    std::string dir;
};

TEST_F(ExportSaverTest, OneFileKeepsItsTypeAndNameAndAnyActionIsShared) {
    struct Case {
        std::optional<std::string> mimeType;
        std::string expectedType;
    };
    for (const Case& c : {Case{std::nullopt, "image/png"}, Case{"text/csv", "text/csv"}}) {
        desktop->askedTypes.clear();
        desktop->launched.clear();
        auto delivering = c.mimeType ? single.deliver(*below, bytesOf("a,b\n"), "evidence.csv", std::nullopt,
                                                      *c.mimeType, std::string("Faculty calibration evidence"))
                                     : single.deliver(*below, bytesOf("png"), "card.png");
        pump();
        button("Open with an application")->clicked();
        pump();
        ASSERT_TRUE(delivering.isReady());
        EXPECT_EQ(delivering.get(), ExportDelivery::shared);
        EXPECT_EQ(desktop->askedTypes, std::vector<std::string>{c.expectedType});
        ASSERT_EQ(desktop->launched.size(), 1u);
        ASSERT_EQ(desktop->launched[0].size(), 1u);
        const std::string copy = desktop->launched[0][0];
        EXPECT_EQ(copy.substr(copy.size() - (c.mimeType ? 12 : 8)), c.mimeType ? "evidence.csv" : "card.png");
    }
}

TEST_F(ExportSaverTest, ClosingTheShareDialogIsDismissed) {
    auto delivering = single.deliver(*below, bytesOf("png"), "card.png");
    pump();
    key(GDK_KEY_Escape);
    ASSERT_TRUE(delivering.isReady());
    EXPECT_EQ(delivering.get(), ExportDelivery::dismissed);

    auto all = several.deliverAll(*below, {{bytesOf("1"), "one.png"}, {bytesOf("2"), "two.png"}}, "image/png",
                                  std::nullopt);
    pump();
    button("Close")->clicked();
    pump();
    ASSERT_TRUE(all.isReady());
    EXPECT_EQ(all.get(), ExportDelivery::dismissed);
}

TEST_F(ExportSaverTest, SeveralFilesAreSavedInOrderUnderTheirNames) {
    desktop->folderAnswer = dir;
    auto all = several.deliverAll(*below,
                                  {{bytesOf("first"), "quorvane-case-4x5-000001.png"},
                                   {bytesOf("second"), "quorvane-case-4x5-000002.png"},
                                   {bytesOf("third"), "quorvane-case-4x5-000003.png"}},
                                  "image/png", platform::ShareOrigin{10, 10, 20, 20});
    pump();
    button("Save copies to a folder")->clicked();
    pump();
    ASSERT_TRUE(all.isReady());
    EXPECT_EQ(all.get(), ExportDelivery::shared);
    EXPECT_EQ(readAll(dir + "/quorvane-case-4x5-000001.png"), "first");
    EXPECT_EQ(readAll(dir + "/quorvane-case-4x5-000002.png"), "second");
    EXPECT_EQ(readAll(dir + "/quorvane-case-4x5-000003.png"), "third");
}

TEST_F(ExportSaverTest, SeveralFilesOpenTogetherWithTheGivenType) {
    auto all = several.deliverAll(*below, {{bytesOf("a"), "a.csv"}, {bytesOf("b"), "b.csv"}}, "text/csv",
                                  std::nullopt);
    pump();
    button("Open with an application")->clicked();
    pump();
    ASSERT_TRUE(all.isReady());
    EXPECT_EQ(all.get(), ExportDelivery::shared);
    EXPECT_EQ(desktop->askedTypes, std::vector<std::string>{"text/csv"});
    ASSERT_EQ(desktop->launched.size(), 1u);
    ASSERT_EQ(desktop->launched[0].size(), 2u);
    EXPECT_EQ(readAll(desktop->launched[0][0]), "a");
    EXPECT_EQ(readAll(desktop->launched[0][1]), "b");
}

TEST_F(ExportSaverTest, NoFilesIsAnErrorForTheCaller) {
    auto all = several.deliverAll(*below, {}, "image/png", std::nullopt);
    pump();
    ASSERT_TRUE(all.isReady());
    EXPECT_TRUE(all.hasError());
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(ExportSaverTest, TheFallbackOriginIsTheWindowsCentre) {
    window->resize(640, 480);
    pump();
    const platform::ShareOrigin centre = fallbackShareOrigin(*below);
    EXPECT_EQ(centre.x, window->get_allocated_width() / 2);
    EXPECT_EQ(centre.y, window->get_allocated_height() / 2);
    EXPECT_EQ(centre.width, 1);
    EXPECT_EQ(centre.height, 1);
    Gtk::Button loose("Not in a window");
    const platform::ShareOrigin none = fallbackShareOrigin(loose);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.width, 1);
    EXPECT_EQ(none.height, 1);
}

}  // namespace
}  // namespace export_saver_test

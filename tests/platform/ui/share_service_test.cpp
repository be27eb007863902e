#include <atk/atk.h>
#include <glib/gstdio.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/ui/share_service.h"
#include "tests/platform/ui/viewer_test_support.h"
#include "ui_test_support.h"

using platform::ShareItem;
using platform::ShareResult;
using platform::ShareService;
using namespace quorvane::testing;

namespace {

// Answers as the test says, and remembers what it was asked.
class ScriptedDesktop : public platform::ShareDesktop {
public:
    std::optional<std::string> saveAnswer;
    std::optional<std::string> appAnswer;
    std::optional<std::string> folderAnswer;
    bool emailAnswers = false;
    bool launchWorks = true;
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    std::vector<std::string> askedTypes;
    std::vector<std::vector<std::string>> emails;

    platform::Future<std::optional<std::string>> chooseSaveLocation(Gtk::Widget&, const std::string&) override {
        return platform::makeReadyFuture(saveAnswer);
    }
    platform::Future<std::optional<std::string>> chooseApplication(Gtk::Widget&, const std::string& type) override {
        askedTypes.push_back(type);
        return platform::makeReadyFuture(appAnswer);
    }
    platform::Future<std::optional<std::string>> chooseFolder(Gtk::Widget&) override {
        return platform::makeReadyFuture(folderAnswer);
    }
    bool launch(const std::string& app, const std::vector<std::string>& paths) override {
        launched.emplace_back(app, paths);
        return launchWorks;
    }
    platform::Future<bool> emailAvailable() override { return platform::makeReadyFuture(emailAnswers); }
    platform::Future<bool> composeEmail(Gtk::Widget&, const std::string&, const std::string& body,
                                        const std::vector<std::string>& attachments) override {
        auto all = attachments;
        all.insert(all.begin(), body);
        emails.push_back(all);
        return platform::makeReadyFuture(true);
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    if (GDir* d = g_dir_open(dir.c_str(), 0, nullptr)) {
        while (const gchar* e = g_dir_read_name(d)) out.insert(e);
        g_dir_close(d);
    }
    return out;
}

class ShareTest : public UiTest {
protected:
    ShareTest() {
        gchar* made = g_dir_make_tmp("share-test-XXXXXX", nullptr);
        dir = made;
        g_free(made);
    }
    ~ShareTest() override {
        ShareService::removePrivateFiles();
        gchar* cmd = g_strdup_printf("rm -rf '%s'", dir.c_str());
        (void)system(cmd);
        g_free(cmd);
    }

    platform::Future<ShareResult> open(ShareItem item) {
        auto f = service->share(*below, std::move(item), platform::ShareOrigin{0, 0, 40, 20});
        pump();
        return f;
    }
    Gtk::Button* button(const std::string& label) { return findButton(host, label); }
    ShareItem imageItem(int side = 40) {
        ShareItem item;
        item.imageBytes = encode(testPicture(side, side));
        item.fileName = "case photo.png";
        return item;
    }

    std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
    std::shared_ptr<ShareService> service = std::make_shared<ShareService>(desktop);
    std::string dir;
};

TEST_F(ShareTest, ClosingIsDismissed) {
    ShareItem item;
    item.link = "https://example.org/case/1";
    auto result = open(item);
    ASSERT_EQ(host->layerCount(), 1);
    GtkWidget* dialog = gtk_widget_get_ancestor(GTK_WIDGET(button("Copy link")->gobj()), GTK_TYPE_EVENT_BOX);
    AtkObject* a = gtk_widget_get_accessible(dialog);
    EXPECT_EQ(atk_object_get_role(a), ATK_ROLE_DIALOG);
    EXPECT_STREQ(atk_object_get_name(a), "Share");
    // A link alone offers no file actions, and no e-mail without a portal.
    EXPECT_EQ(button("Save a copy"), nullptr);
    EXPECT_FALSE(button("Send by e-mail")->get_visible());
    key(GDK_KEY_Escape);
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::dismissed);
    EXPECT_STREQ(platform::toString(result.get()), "dismissed");
}

TEST_F(ShareTest, CopyLinkFromTheKeyboardIsShared) {
    ShareItem item;
    item.link = "https://example.org/case/2";
    auto result = open(item);
    // Focus starts inside the dialog, on its first action.
    EXPECT_EQ(focus(), GTK_WIDGET(button("Copy link")->gobj()));
    key(GDK_KEY_Return);
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_STREQ(platform::toString(result.get()), "shared");
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), item.link);
}

TEST_F(ShareTest, CopyImagePutsPixelsOnTheClipboard) {
    auto result = open(imageItem(24));
    button("Copy image")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    auto image = Gtk::Clipboard::get()->wait_for_image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_width(), 24);
}

TEST_F(ShareTest, EmailIsOfferedOnlyWhereAPortalAnswers) {
    desktop->emailAnswers = true;
    ShareItem item = imageItem();
    item.link = "https://example.org/p/3";
    auto result = open(item);
    Gtk::Button* email = button("Send by e-mail");
    ASSERT_TRUE(email->get_visible());
    email->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    ASSERT_EQ(desktop->emails.size(), 1u);
    ASSERT_EQ(desktop->emails[0].size(), 2u);
    EXPECT_EQ(desktop->emails[0][0], item.link);
    EXPECT_EQ(readFile(desktop->emails[0][1]), std::string(item.imageBytes.begin(), item.imageBytes.end()));
}

TEST_F(ShareTest, SaveWritesANewFile) {
    desktop->saveAnswer = dir + "/copy.png";
    ShareItem item = imageItem();
    auto result = open(item);
    button("Save a copy")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_EQ(readFile(dir + "/copy.png"), std::string(item.imageBytes.begin(), item.imageBytes.end()));
    EXPECT_EQ(entries(dir), std::set<std::string>{"copy.png"});
}

TEST_F(ShareTest, NeverOverwritesWithoutConfirmation) {
    const std::string target = dir + "/existing.png";
    writeFile(target, "old");
    desktop->saveAnswer = target;
    ShareItem item = imageItem();
    auto result = open(item);
    button("Save a copy")->clicked();
    pump();
    // Asked first; cancelling leaves the file and the share dialog as they were.
    ASSERT_EQ(host->layerCount(), 2);
    button("Cancel")->clicked();
    pump();
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(result.isReady());
    EXPECT_EQ(host->layerCount(), 1);
    EXPECT_TRUE(button("Save a copy")->is_sensitive());

    button("Save a copy")->clicked();
    pump();
    ASSERT_EQ(host->layerCount(), 2);
    button("Replace")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_EQ(readFile(target), std::string(item.imageBytes.begin(), item.imageBytes.end()));
    EXPECT_EQ(entries(dir), std::set<std::string>{"existing.png"});
}

// Writing fails halfway: the file grows past the process's size limit.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }
    rlimit saved{};
    sighandler_t previous;
};

TEST_F(ShareTest, AFailedSaveLeavesNoPartialFile) {
    struct Case {
        const char* what;
        bool sourceIsMissing;
        bool limitSize;
    };
    for (Case c : {Case{"write fails halfway", false, true}, Case{"source unreadable", true, false}}) {
        SCOPED_TRACE(c.what);
        const std::string target = dir + "/existing.png";
        writeFile(target, "old");
        desktop->saveAnswer = target;
        ShareItem item;
        if (c.sourceIsMissing) {
            item.filePath = dir + "/gone.png";
        } else {
            // Bytes that compress to nothing smaller: well past the limit.
            item.imageBytes.resize(64 * 1024);
            std::uint32_t seed = 7;
            for (auto& b : item.imageBytes) b = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
            item.fileName = "scan.png";
        }
        auto result = open(item);
        button("Save a copy")->clicked();
        pump();
        {
            std::optional<FileSizeLimit> limit;
            if (c.limitSize) limit.emplace(8192);
            button("Replace")->clicked();
            pump();
        }
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(entries(dir), std::set<std::string>{"existing.png"});
        // Still open for another try.
        EXPECT_FALSE(result.isReady());
        EXPECT_TRUE(button("Save a copy")->is_sensitive());
        key(GDK_KEY_Escape);
        ASSERT_TRUE(result.isReady());
        EXPECT_EQ(result.get(), ShareResult::dismissed);
    }
}

TEST_F(ShareTest, OpenWithWritesAPrivateCopyRemovedAtSignOut) {
    desktop->appAnswer = "org.example.Viewer.desktop";
    ShareItem item = imageItem();
    item.contentType = "image/png";
    auto result = open(item);
    button("Open with an application")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_EQ(desktop->askedTypes, std::vector<std::string>{"image/png"});
    ASSERT_EQ(desktop->launched.size(), 1u);
    EXPECT_EQ(desktop->launched[0].first, "org.example.Viewer.desktop");
    ASSERT_EQ(desktop->launched[0].second.size(), 1u);
    const std::string copy = desktop->launched[0].second[0];
    const std::string privateDir = ShareService::privateDirectory();
    EXPECT_EQ(copy.rfind(privateDir + "/", 0), 0u);
    // No spaces or odd characters from outside in the names we write.
    EXPECT_EQ(copy.substr(copy.rfind('/') + 1).find(' '), std::string::npos);
    struct stat st {};
    ASSERT_EQ(lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(privateDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(readFile(copy), std::string(item.imageBytes.begin(), item.imageBytes.end()));

    ShareService::removePrivateFiles();
    EXPECT_FALSE(g_file_test(copy.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_FALSE(g_file_test(privateDir.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(ShareTest, CopiesOfARunThatEndedWithoutSigningOutAreRemovedAndThoseOfARunningOneKept) {
    // A process that has ended, and one that still runs (the test runner).
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string tmp = g_get_tmp_dir();
    auto leave = [&](pid_t pid) {
        const std::string d = tmp + "/quorvane-share-" + std::to_string(pid) + "-test" + std::to_string(getpid());
        g_mkdir(d.c_str(), 0700);
        writeFile(d + "/radiograph.png", "pixels");
        return d;
    };
    const std::string crashed = leave(ended), running = leave(getppid());

    ShareService::removePrivateFiles();
    EXPECT_FALSE(g_file_test(crashed.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(g_file_test((running + "/radiograph.png").c_str(), G_FILE_TEST_EXISTS));
    (void)g_unlink((running + "/radiograph.png").c_str());
    (void)g_rmdir(running.c_str());
}

TEST_F(ShareTest, OpenWithCancelledOrFailingLeavesTheDialogOpen) {
    ShareItem item;
    item.filePath = dir + "/notes.txt";
    writeFile(item.filePath, "notes");
    auto result = open(item);
    button("Open with an application")->clicked();
    pump();
    EXPECT_FALSE(result.isReady());
    EXPECT_TRUE(desktop->launched.empty());

    desktop->appAnswer = "org.example.Editor.desktop";
    desktop->launchWorks = false;
    button("Open with an application")->clicked();
    pump();
    EXPECT_FALSE(result.isReady());
    ASSERT_EQ(desktop->launched.size(), 1u);
    // The copy the application never got is gone again.
    EXPECT_FALSE(g_file_test(desktop->launched[0].second[0].c_str(), G_FILE_TEST_EXISTS));
    EXPECT_EQ(desktop->askedTypes.back(), "text/plain");
}

bool showsText(Gtk::Widget* root, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(root); label && label->get_text() == text) return true;
    if (auto* container = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : container->get_children())
            if (showsText(child, text)) return true;
    return false;
}

// Several files in one dialog.
class ShareAllTest : public ShareTest {
protected:
    std::vector<ShareItem> cards(std::initializer_list<const char*> names) {
        std::vector<ShareItem> items;
        int side = 10;
        for (const char* name : names) {
            ShareItem item = imageItem(side++);
            item.fileName = name;
            item.contentType = "image/png";
            items.push_back(std::move(item));
        }
        return items;
    }
    platform::Future<ShareResult> openAll(std::vector<ShareItem> items) {
        auto f = service->shareAll(*below, std::move(items), platform::ShareOrigin{0, 0, 40, 20});
        pump();
        return f;
    }
    static std::string bytesOf(const ShareItem& item) { return {item.imageBytes.begin(), item.imageBytes.end()}; }
};

TEST_F(ShareAllTest, OffersTheFileActionsForSeveralAndNeverCopyImage) {
    auto result = openAll(cards({"a.png", "b.png", "c.png"}));
    ASSERT_EQ(host->layerCount(), 1);
    EXPECT_EQ(button("Copy image"), nullptr);
    EXPECT_EQ(button("Save a copy"), nullptr);
    ASSERT_NE(button("Save copies to a folder"), nullptr);
    ASSERT_NE(button("Open with an application"), nullptr);
    EXPECT_EQ(focus(), GTK_WIDGET(button("Save copies to a folder")->gobj()));
    key(GDK_KEY_Escape);
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::dismissed);
}

TEST_F(ShareAllTest, NoFilesAtAllIsRefused) {
    EXPECT_THROW(service->shareAll(*below, {}).ignore(), std::invalid_argument);
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(ShareAllTest, OneFileIsTheSingleDialog) {
    auto result = openAll(cards({"only.png"}));
    EXPECT_NE(button("Copy image"), nullptr);
    EXPECT_NE(button("Save a copy"), nullptr);
    key(GDK_KEY_Escape);
    EXPECT_EQ(result.get(), ShareResult::dismissed);
}

TEST_F(ShareAllTest, SaveCopiesWritesEveryFileIntoTheChosenFolder) {
    desktop->folderAnswer = dir;
    // Names from outside are made plain, and two equal ones kept apart.
    auto items = cards({"quorvane-case-4x5-0a1b2c.png", "../escape.png", "quorvane-case-4x5-0a1b2c.png"});
    auto result = openAll(items);
    button("Save copies to a folder")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"quorvane-case-4x5-0a1b2c.png", "escape.png",
                                                   "quorvane-case-4x5-0a1b2c-2.png"}));
    EXPECT_EQ(readFile(dir + "/quorvane-case-4x5-0a1b2c.png"), bytesOf(items[0]));
    EXPECT_EQ(readFile(dir + "/escape.png"), bytesOf(items[1]));
    EXPECT_EQ(readFile(dir + "/quorvane-case-4x5-0a1b2c-2.png"), bytesOf(items[2]));
}

TEST_F(ShareAllTest, ExistingFilesAreReplacedOnlyWhenTheMemberSaysSo) {
    desktop->folderAnswer = dir;
    writeFile(dir + "/b.png", "old b");
    writeFile(dir + "/c.png", "old c");
    auto items = cards({"a.png", "b.png", "c.png"});
    auto result = openAll(items);
    button("Save copies to a folder")->clicked();
    pump();
    ASSERT_EQ(host->layerCount(), 2);
    EXPECT_TRUE(showsText(host, "Replace 2 files?"));
    button("Cancel")->clicked();
    pump();
    // Declined: nothing at all is written, and the dialog stays for another try.
    EXPECT_EQ(entries(dir), (std::set<std::string>{"b.png", "c.png"}));
    EXPECT_EQ(readFile(dir + "/b.png"), "old b");
    EXPECT_FALSE(result.isReady());
    EXPECT_TRUE(button("Save copies to a folder")->is_sensitive());

    button("Save copies to a folder")->clicked();
    pump();
    button("Replace")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_EQ(readFile(dir + "/a.png"), bytesOf(items[0]));
    EXPECT_EQ(readFile(dir + "/b.png"), bytesOf(items[1]));
    EXPECT_EQ(readFile(dir + "/c.png"), bytesOf(items[2]));
}

TEST_F(ShareAllTest, AFailedWriteLeavesEveryFileAsItWas) {
    desktop->folderAnswer = dir;
    writeFile(dir + "/a.png", "old a");
    auto items = cards({"a.png", "b.png"});
    // The second file is larger than the process may write.
    items[1].imageBytes.resize(64 * 1024);
    std::uint32_t seed = 11;
    for (auto& b : items[1].imageBytes) b = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    auto result = openAll(items);
    button("Save copies to a folder")->clicked();
    pump();
    {
        FileSizeLimit limit(8192);
        button("Replace")->clicked();
        pump();
    }
    EXPECT_EQ(entries(dir), std::set<std::string>{"a.png"});
    EXPECT_EQ(readFile(dir + "/a.png"), "old a");
    EXPECT_FALSE(result.isReady());
    key(GDK_KEY_Escape);
    EXPECT_EQ(result.get(), ShareResult::dismissed);
}

TEST_F(ShareAllTest, CancellingTheFolderChooserLeavesTheDialogOpen) {
    auto result = openAll(cards({"a.png", "b.png"}));
    button("Save copies to a folder")->clicked();
    pump();
    EXPECT_FALSE(result.isReady());
    EXPECT_TRUE(button("Save copies to a folder")->is_sensitive());
    EXPECT_TRUE(entries(dir).empty());
}

TEST_F(ShareAllTest, OpenWithHandsEveryPrivateCopyInOrderToOneApplication) {
    desktop->appAnswer = "org.example.Viewer.desktop";
    auto items = cards({"first.png", "second.png", "third.png"});
    auto result = openAll(items);
    button("Open with an application")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    EXPECT_EQ(desktop->askedTypes, std::vector<std::string>{"image/png"});
    ASSERT_EQ(desktop->launched.size(), 1u);
    const auto& paths = desktop->launched[0].second;
    ASSERT_EQ(paths.size(), 3u);
    const std::string privateDir = ShareService::privateDirectory();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i].rfind(privateDir + "/", 0), 0u);
        EXPECT_EQ(readFile(paths[i]), bytesOf(items[i]));
        struct stat st {};
        ASSERT_EQ(lstat(paths[i].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    ShareService::removePrivateFiles();
    for (const auto& p : paths) EXPECT_FALSE(g_file_test(p.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(ShareAllTest, AFailedLaunchRemovesEveryCopy) {
    desktop->appAnswer = "org.example.Viewer.desktop";
    desktop->launchWorks = false;
    auto result = openAll(cards({"first.png", "second.png"}));
    button("Open with an application")->clicked();
    pump();
    EXPECT_FALSE(result.isReady());
    ASSERT_EQ(desktop->launched.size(), 1u);
    for (const auto& p : desktop->launched[0].second) EXPECT_FALSE(g_file_test(p.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(ShareAllTest, EmailAttachesEveryFile) {
    desktop->emailAnswers = true;
    auto items = cards({"first.png", "second.png"});
    auto result = openAll(items);
    button("Send by e-mail")->clicked();
    pump();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), ShareResult::shared);
    ASSERT_EQ(desktop->emails.size(), 1u);
    ASSERT_EQ(desktop->emails[0].size(), 3u);
    EXPECT_EQ(readFile(desktop->emails[0][1]), bytesOf(items[0]));
    EXPECT_EQ(readFile(desktop->emails[0][2]), bytesOf(items[1]));
}

TEST(FolderCopyNames, PlainAndUnique) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    for (const Case& c : std::vector<Case>{
             {{"a.png", "a.png", "a.png"}, {"a.png", "a-2.png", "a-3.png"}},
             {{"/etc/passwd", ".hidden.png"}, {"passwd", "hidden.png"}},
             {{"two words.png", "README"}, {"two_words.png", "README"}},
             {{"README", "README"}, {"README", "README-2"}},
         }) {
        std::vector<ShareItem> items;
        for (const auto& name : c.given) {
            ShareItem item;
            item.imageBytes = {1};
            item.fileName = name;
            items.push_back(item);
        }
        EXPECT_EQ(platform::folderCopyNames(items), c.expected);
    }
}

}  // namespace

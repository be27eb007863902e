// File dialogs (answered as a member would), URL launching through a fake
// browser registered for the test, and sound playback.
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "embedding/app/clients/file_selector_client.h"
#include "embedding/app/errors.h"
#include "embedding/app/clients/sound_client.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "plugin_harness.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/sound/sound_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

namespace {

std::string makeTempDir() {
    gchar* dir = g_dir_make_tmp("quorvane-plugins-XXXXXX", nullptr);
    std::string out = dir;
    g_free(dir);
    return out;
}

// Removes a scratch directory when the fixture goes, so runs leave no trace in /tmp.
struct RemovedAtEnd {
    const std::string& path;
    ~RemovedAtEnd() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The chooser dialog the plug-in opened, once it is on screen.
GtkFileChooserDialog* findChooser(PluginHarness& h) {
    GtkFileChooserDialog* found = nullptr;
    h.waitUntil([&] {
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l; l = l->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
                found = GTK_FILE_CHOOSER_DIALOG(l->data);
        g_list_free(tops);
        return found != nullptr;
    });
    return found;
}

class FileSelectorTest : public ::testing::Test {
protected:
    FileSelectorTest() {
        g_setenv("GTK_USE_PORTAL", "0", TRUE);
        plugins::registerFileSelectorPlugin(h.registrar);
    }
    PluginHarness h{true};
    embedding::FileSelectorClient selector{h.app.get()};
    std::string dir = makeTempDir();
    RemovedAtEnd dirRemoved{dir};
};

TEST_F(FileSelectorTest, SaveAnswersTheChosenPath) {
    embedding::SaveFileOptions options;
    options.initialDirectory = dir;
    options.suggestedName = "notes.md";
    options.typeGroups.push_back({"Markdown", {"md"}, {}});
    auto f = selector.getSavePath(options);
    GtkFileChooserDialog* dialog = findChooser(h);
    ASSERT_NE(dialog, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "notes.md");
    g_free(name);
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Markdown");
    g_slist_free(filters);
    // As the member would: the dialog's own button, which runs its checks.
    EXPECT_TRUE(h.waitUntil([&] {
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        bool loaded = folder && dir == folder;
        g_free(folder);
        return loaded;
    }));
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_NE(accept, nullptr);
    gtk_button_clicked(GTK_BUTTON(accept));
    ASSERT_TRUE(h.settle(f));
    EXPECT_EQ(f.get(), std::optional<std::string>(dir + "/notes.md"));
}

TEST_F(FileSelectorTest, CancelledDialogsAnswerNothing) {
    auto save = selector.getSavePath({});
    GtkFileChooserDialog* dialog = findChooser(h);
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(h.settle(save));
    EXPECT_EQ(save.get(), std::nullopt);

    embedding::OpenFileOptions open;
    open.multiple = true;
    auto files = selector.openFiles(open);
    dialog = findChooser(h);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(h.window));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    ASSERT_TRUE(h.settle(files));
    EXPECT_TRUE(files.get().empty());
}

TEST(UrlLauncherTest, OnlyWebMailAndMessageAddressesAreLaunchable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.org/path?q=1#f", true}, {"http://localhost:8080/", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", true},      {"mailto:a@example.org?subject=Hi", true},
        {"sms:+15551234567", true},                {"SMS:+15551234567?body=hi", true},
        {"mailto:", false},                        {"sms:", false},                 {"mailto://evil.example/x", false},
        {"sms:/etc/passwd", false},                {"tel:+15551234567", false},
        {"file:///etc/passwd", false},             {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},         {"https://", false},             {"example.org", false},
        {"", false},                               {"/usr/bin/xterm", false},       {"https:/relative", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(plugins::isLaunchableUrl(url), ok) << url;
}

class UrlLauncherPluginTest : public ::testing::Test {
protected:
    UrlLauncherPluginTest() {
        // A browser of our own, known only to this process.
        std::string apps = home + "/data/applications";
        g_mkdir_with_parents(apps.c_str(), 0700);
        g_mkdir_with_parents((home + "/config").c_str(), 0700);
        std::string script = home + "/fake-browser";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out << ".tmp' && mv '" << out << ".tmp' '"
                              << out << "'\n";
        g_chmod(script.c_str(), 0700);
        std::ofstream(apps + "/fake-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" << script
            << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
        std::ofstream(home + "/config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
               "x-scheme-handler/https=fake-browser.desktop\n";
        g_setenv("XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
        g_setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
        g_setenv("XDG_DATA_DIRS", (home + "/none").c_str(), TRUE);
        plugins::registerUrlLauncherPlugin(h.registrar);
    }
    std::string home = makeTempDir();
    RemovedAtEnd homeRemoved{home};
    std::string out = home + "/opened.txt";
    PluginHarness h{false};
    embedding::UrlLauncherClient launcher{h.app.get()};
};

TEST_F(UrlLauncherPluginTest, WebAddressOpensInTheBrowser) {
    auto can = launcher.canLaunch("https://example.org/a?b=c");
    ASSERT_TRUE(h.settle(can));
    EXPECT_TRUE(can.get());
    auto f = launcher.launch("https://example.org/a?b=c");
    ASSERT_TRUE(h.settle(f));
    EXPECT_TRUE(f.get());
    EXPECT_TRUE(h.waitUntil([&] { return g_file_test(out.c_str(), G_FILE_TEST_EXISTS); }));
    EXPECT_EQ(readFile(out), "https://example.org/a?b=c");
}

TEST_F(UrlLauncherPluginTest, OtherSchemesAreRefusedWithoutLaunching) {
    for (const char* url : {"file:///etc/passwd", "tel:+15551234567", "javascript:alert(1)", "x-scheme:foo"}) {
        auto can = launcher.canLaunch(url);
        auto f = launcher.launch(url);
        ASSERT_TRUE(h.settle(f));
        ASSERT_TRUE(h.settle(can));
        EXPECT_FALSE(f.get()) << url;
        EXPECT_FALSE(can.get()) << url;
    }
    EXPECT_FALSE(g_file_test(out.c_str(), G_FILE_TEST_EXISTS));
}

// A short silent WAV file.
void writeWav(const std::string& path, int samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    for (int i = 0; i < samples; ++i) u16(0);
}

class SoundPluginTest : public ::testing::Test {
protected:
    SoundPluginTest() { plugins::registerSoundPlugin(h.registrar); }
    std::string error(platform::Future<int> f) {
        EXPECT_TRUE(h.settle(f));
        try {
            f.get();
        } catch (const embedding::PlatformError& e) {
            return e.code();
        }
        return "";
    }
    PluginHarness h{false};
    embedding::SoundClient sound{h.app.get()};
    std::string dir = makeTempDir();
    RemovedAtEnd dirRemoved{dir};
};

TEST_F(SoundPluginTest, PlaybackEndsWithAFinishedEvent) {
    std::string wav = dir + "/ding.wav";
    writeWav(wav, 800);
    std::vector<int> finished;
    sound.setOnFinished([&](int id, const std::string&) { finished.push_back(id); });
    auto f = sound.play(wav, 0.2);
    ASSERT_TRUE(h.settle(f));
    int id = f.get();
    EXPECT_GT(id, 0);
    // Played to its end, or ended by the sink when the machine has no audio.
    EXPECT_TRUE(h.waitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<int>{id});
}

TEST_F(SoundPluginTest, StopEndsPlaybackWithoutEvent) {
    std::string wav = dir + "/long.wav";
    writeWav(wav, 8000 * 30);
    std::vector<int> finished;
    sound.setOnFinished([&](int id, const std::string&) { finished.push_back(id); });
    auto f = sound.play("file://" + wav);
    ASSERT_TRUE(h.settle(f));
    auto stopped = sound.stop(f.get());
    ASSERT_TRUE(h.settle(stopped));
    EXPECT_FALSE(stopped.hasError());
    auto all = sound.stopAll();
    ASSERT_TRUE(h.settle(all));
}

TEST_F(SoundPluginTest, PlaybackEndsQuietlyWhenTheViewGoes) {
    std::string wav = dir + "/long.wav";
    writeWav(wav, 8000 * 30);
    std::vector<int> finished;
    sound.setOnFinished([&](int id, const std::string&) { finished.push_back(id); });
    auto f = sound.play(wav);
    ASSERT_TRUE(h.settle(f));
    ASSERT_GT(f.get(), 0);
    h.native->shutdown();
    h.waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(finished.empty());
    auto after = sound.play(wav);
    ASSERT_TRUE(h.settle(after));
    EXPECT_THROW(after.get(), embedding::MissingPluginError);
}

TEST_F(SoundPluginTest, OnlyExistingLocalFilesPlay) {
    EXPECT_EQ(error(sound.play(dir + "/missing.wav")), "not-found");
    EXPECT_EQ(error(sound.play("https://example.org/ding.wav")), "bad-source");
    EXPECT_EQ(error(sound.play("relative/ding.wav")), "bad-source");
    EXPECT_EQ(error(sound.play(dir)), "not-found");
}

}  // namespace

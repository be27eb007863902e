// The development page end to end: a photo picked through the desktop's
// file chooser, cropped in the dialog, shown as the round picture; the
// crop is removed once the page is gone.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <fstream>

#include "app/config/root/root_providers.h"
#include "app/utils/temporary_files.h"
#include "app/views/profile_photo/profile_photo_dev_page.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

namespace vt = quorvane::viewtest;

GtkWidget* openFileChooser() {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
    g_list_free(all);
    return found;
}

TEST(ProfilePhotoDevPageTest, APhotoPickedThroughTheChooserIsCroppedAndShownRound) {
    vt::startGtk();
    platform::TestEventLoop loop;
    char pattern[] = "/tmp/qv-profile-photo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string photo = std::string(pattern) + "/portrait.jpg";
    {
        auto bytes = quorvane::testing::splitJpeg(1600, 1200);
        std::ofstream out(photo, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    platform::ProviderContainer container;
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 800);
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* page = Gtk::make_managed<quorvane::ProfilePhotoDevPage>();
    host->add(*page);
    window->add(*host);
    platform::ProviderScope::attach(*host, container);
    window->show_all();
    vt::settle(loop);

    auto picker = [&]() -> quorvane::ProfileImageEditView* {
        auto found = vt::findAll(window.get(), "profile-photo-dev-cropped");
        return found.empty() ? nullptr : dynamic_cast<quorvane::ProfileImageEditView*>(found.front());
    };
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->shown(), "empty");
    picker()->clicked();
    vt::settle(loop);
    auto gallery = vt::findAll(window.get(), "upload_image_gallery");
    ASSERT_EQ(gallery.size(), 1u);
    dynamic_cast<Gtk::Button*>(gallery.front())->clicked();
    ASSERT_TRUE(vt::runUntil(loop, [] { return openFileChooser() != nullptr; }));
    GtkWidget* chooser = openFileChooser();
    // The chooser loads its folder in the background: choose until it holds.
    auto chosen = [&] {
        gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        const bool same = name && photo == name;
        g_free(name);
        if (!same) gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), photo.c_str());
        return same;
    };
    for (int i = 0; i < 10 && !chosen(); ++i) vt::runUntil(loop, chosen);
    ASSERT_TRUE(chosen());
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);

    auto confirm = [&]() -> Gtk::Button* {
        auto found = vt::findAll(window.get(), "avatar_crop_confirm");
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    };
    for (int i = 0; i < 10 && !confirm(); ++i) vt::runUntil(loop, [&] { return confirm() != nullptr; });
    ASSERT_NE(confirm(), nullptr);
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "profile_photo_dev_crop");
    confirm()->clicked();
    for (int i = 0; i < 10 && (!picker() || picker()->shown() != "file"); ++i)
        vt::runUntil(loop, [&] { return picker() && picker()->shown() == "file"; });
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->shown(), "file");
    const std::string cropped = picker()->params().imageFile->path;
    EXPECT_EQ(cropped.rfind(quorvane::temporaryDirectory() + "/", 0), 0u);
    EXPECT_TRUE(vt::findAll(window.get(), "avatar_crop_dialog").empty());
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "profile_photo_dev_picked");

    window.reset();
    vt::settle(loop);
    EXPECT_NE(::access(cropped.c_str(), F_OK), 0);
    ::unlink(photo.c_str());
    ::rmdir(pattern);
    quorvane::removeTemporaryFiles();
}

}  // namespace

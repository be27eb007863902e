#include <atk/atk.h>
#include <cairo.h>
#include <glib/gstdio.h>

#include <array>
#include <gtkmm/label.h>

#include "platform/ui/capture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popover_menu.h"
#include "ui_test_support.h"

using platform::DialogHandle;

namespace {

// The colour at (x, y) of a captured PNG.
std::array<int, 3> pixel(const platform::CapturedImage& image, int x, int y) {
    struct Reader {
        const std::vector<unsigned char>* png;
        size_t at = 0;
    } reader{&image.png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* data, unsigned int len) {
            auto* r = static_cast<Reader*>(c);
            if (r->at + len > r->png->size()) return CAIRO_STATUS_READ_ERROR;
            std::copy(r->png->begin() + r->at, r->png->begin() + r->at + len, data);
            r->at += len;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    uint32_t argb = reinterpret_cast<uint32_t*>(row)[x];
    cairo_surface_destroy(s);
    return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
}

class DialogTest : public UiTest {
protected:
    // A dialog with two buttons; "OK" closes with 7.
    platform::Future<std::optional<int>> openTwoButtonDialog(Gtk::Button** ok = nullptr, Gtk::Button** other = nullptr) {
        auto f = platform::showDialog<int>(
            *below,
            [&](std::shared_ptr<DialogHandle<int>> handle) -> Gtk::Widget* {
                auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
                auto* a = Gtk::make_managed<Gtk::Button>("OK");
                auto* b = Gtk::make_managed<Gtk::Button>("Other");
                std::weak_ptr<DialogHandle<int>> weak = handle;
                a->signal_clicked().connect([weak] {
                    if (auto h = weak.lock()) h->close(7);
                });
                box->pack_start(*a);
                box->pack_start(*b);
                if (ok) *ok = a;
                if (other) *other = b;
                return box;
            },
            {"Pick one"});
        pump();
        return f;
    }
};

TEST_F(DialogTest, ClosesWithTheValueGiven) {
    Gtk::Button* ok = nullptr;
    auto f = openTwoButtonDialog(&ok);
    EXPECT_EQ(host->layerCount(), 1);
    EXPECT_FALSE(f.isReady());
    ok->clicked();
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<int>(7));
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(DialogTest, EscapeDismissesAndFocusReturns) {
    below->grab_focus();
    auto f = openTwoButtonDialog();
    EXPECT_NE(focus(), GTK_WIDGET(below->gobj()));
    key(GDK_KEY_Escape);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
    EXPECT_EQ(host->layerCount(), 0);
    EXPECT_EQ(focus(), GTK_WIDGET(below->gobj()));
}

// A form that turns busy rebuilds its buttons: the one holding the focus
// goes, and the window is left with none.
TEST_F(DialogTest, FocusLostWithARebuiltControlComesBackIntoTheDialog) {
    Gtk::Button *ok = nullptr, *other = nullptr;
    auto f = openTwoButtonDialog(&ok, &other);
    other->grab_focus();
    ASSERT_EQ(focus(), GTK_WIDGET(other->gobj()));
    delete other;
    EXPECT_EQ(focus(), nullptr);
    pump();
    EXPECT_EQ(focus(), GTK_WIDGET(ok->gobj()));
    key(GDK_KEY_Escape);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(DialogTest, FocusStaysInsideAndWraps) {
    Gtk::Button *ok = nullptr, *other = nullptr;
    auto f = openTwoButtonDialog(&ok, &other);
    EXPECT_EQ(focus(), GTK_WIDGET(ok->gobj()));
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), GTK_WIDGET(other->gobj()));
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), GTK_WIDGET(ok->gobj()));
    key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(focus(), GTK_WIDGET(other->gobj()));
    for (int i = 0; i < 5; ++i) {
        key(GDK_KEY_Tab);
        EXPECT_NE(focus(), GTK_WIDGET(below->gobj()));
    }
}

TEST_F(DialogTest, ScrimClickDismisses) {
    auto f = openTwoButtonDialog();
    bool emitted = false;
    for (Gtk::Widget* child : host->get_children()) {
        if (!child->get_style_context()->has_class("quorvane-scrim")) continue;
        GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
        e->button.button = 1;
        e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
        gboolean handled = FALSE;
        g_signal_emit_by_name(child->gobj(), "button-press-event", e, &handled);
        gdk_event_free(e);
        emitted = true;
        break;
    }
    ASSERT_TRUE(emitted);
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST_F(DialogTest, WholeWindowCaptureIncludesTheDialog) {
    auto before = platform::captureWindow(*below);
    ASSERT_TRUE(before);
    auto f = openTwoButtonDialog();
    auto during = platform::captureWindow(*below);
    ASSERT_TRUE(during);
    EXPECT_EQ(during->width, before->width);
    // The scrim darkens the corner; the dialog covers the middle.
    auto c0 = pixel(*before, before->width - 5, before->height - 5);
    auto c1 = pixel(*during, during->width - 5, during->height - 5);
    EXPECT_LT(c1[0] + c1[1] + c1[2], c0[0] + c0[1] + c0[2]);
    EXPECT_NE(before->png, during->png);
    // For a person to look at.
    if (const char* dir = g_getenv("QUORVANE_SCREENSHOT_DIR"))
        platform::writeCapture(*during, std::string(dir) + "/dialog-over-window.png");
}

TEST_F(DialogTest, DialogHasTheDialogRoleAndTitle) {
    auto f = openTwoButtonDialog();
    bool found = false;
    for (Gtk::Widget* child : host->get_children()) {
        auto* bin = dynamic_cast<Gtk::Bin*>(child);
        if (!bin || !bin->get_child()) continue;
        AtkObject* a = gtk_widget_get_accessible(bin->get_child()->gobj());
        if (atk_object_get_role(a) == ATK_ROLE_DIALOG) {
            EXPECT_STREQ(atk_object_get_name(a), "Pick one");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(DialogTest, ConfirmationAnswersTrueFalseAndFalseOnEscape) {
    for (int which = 0; which < 3; ++which) {
        platform::ConfirmationOptions o;
        o.title = "Delete draft?";
        o.message = "The draft goes for good.";
        o.confirmLabel = "Delete";
        o.destructive = true;
        auto f = platform::showConfirmationDialog(*below, o);
        pump();
        // Destructive: the safe choice has the focus.
        GtkWidget* focused = focus();
        ASSERT_TRUE(GTK_IS_BUTTON(focused));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(focused)), "Cancel");
        if (which == 0) {
            key(GDK_KEY_Tab);
            ASSERT_STREQ(gtk_button_get_label(GTK_BUTTON(focus())), "Delete");
            gtk_button_clicked(GTK_BUTTON(focus()));
        } else if (which == 1) {
            gtk_button_clicked(GTK_BUTTON(focused));
        } else {
            key(GDK_KEY_Escape);
        }
        pump();
        ASSERT_TRUE(f.isReady());
        EXPECT_EQ(f.get(), which == 0) << which;
    }
}

TEST_F(DialogTest, BottomSheetSitsAtTheBottom) {
    Gtk::Widget* sheetContent = nullptr;
    auto f = platform::showBottomSheet<std::string>(*below, [&](auto) -> Gtk::Widget* {
        sheetContent = Gtk::make_managed<Gtk::Label>("Sheet");
        return sheetContent;
    });
    pump();
    ASSERT_NE(sheetContent, nullptr);
    int x = 0, y = 0;
    // The layer that holds the sheet's frame.
    Gtk::Widget* frame = sheetContent->get_parent()->get_parent();
    frame->translate_coordinates(*host, 0, 0, x, y);
    EXPECT_EQ(y + frame->get_allocated_height(), host->get_allocated_height());
    EXPECT_EQ(frame->get_allocated_width(), host->get_allocated_width());
    key(GDK_KEY_Escape);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST_F(DialogTest, HostGoingAwayDismissesOpenDialogs) {
    auto f = openTwoButtonDialog();
    delete window;
    window = nullptr;
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
    window = new Gtk::Window();
}

TEST_F(DialogTest, WithoutAHostTheDialogIsDismissed) {
    Gtk::Label lone("alone");
    // The root host still exists here; remove it from the picture.
    delete window;
    window = new Gtk::Window();
    pump();
    auto f = platform::showDialog<int>(lone, [](auto) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Label>("x"); });
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST_F(DialogTest, PopoverMenuPicksAnItemBelowItsAnchor) {
    auto f = platform::showPopoverMenu(*below, {{"edit", "Edit"}, {"gone", "Unavailable", false}, {"delete", "Delete", true, true}});
    pump();
    Gtk::Widget* menu = nullptr;
    for (Gtk::Widget* child : host->get_children())
        if (auto* bin = dynamic_cast<Gtk::Bin*>(child); bin && bin->get_child() &&
                                                          bin->get_child()->get_style_context()->has_class("quorvane-menu"))
            menu = bin->get_child();
    ASSERT_NE(menu, nullptr);
    int mx = 0, my = 0;
    menu->get_parent()->translate_coordinates(*below, 0, 0, mx, my);
    EXPECT_EQ(my, below->get_allocated_height());
    auto items = dynamic_cast<Gtk::Box*>(menu)->get_children();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[1]->get_sensitive());
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(items[0]->gobj())), ATK_ROLE_MENU_ITEM);
    dynamic_cast<Gtk::Button*>(items[2])->clicked();
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<std::string>("delete"));
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(DialogTest, PopoverMenuClosesOnEscapeWithoutPick) {
    auto f = platform::showPopoverMenu(*below, {{"a", "A"}});
    pump();
    key(GDK_KEY_Escape);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST_F(DialogTest, WidgetCaptureIsAPngAtTheDisplayScale) {
    auto image = platform::captureWidget(*below);
    ASSERT_TRUE(image);
    int scale = below->get_scale_factor();
    EXPECT_EQ(image->scale, scale);
    EXPECT_EQ(image->width, below->get_allocated_width() * scale);
    EXPECT_EQ(image->height, below->get_allocated_height() * scale);
    ASSERT_GT(image->png.size(), 8u);
    EXPECT_EQ(std::string(image->png.begin() + 1, image->png.begin() + 4), "PNG");
    gchar* dir = g_dir_make_tmp("quorvane-capture-XXXXXX", nullptr);
    std::string path = std::string(dir) + "/below.png";
    EXPECT_TRUE(platform::writeCapture(*image, path));
    gsize length = 0;
    gchar* data = nullptr;
    ASSERT_TRUE(g_file_get_contents(path.c_str(), &data, &length, nullptr));
    EXPECT_EQ(length, image->png.size());
    g_free(data);
    g_unlink(path.c_str());
    g_rmdir(dir);
    g_free(dir);
    Gtk::Label hidden("not shown");
    EXPECT_FALSE(platform::captureWidget(hidden));
}

}  // namespace

#include "../auth_view_test_support.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/auth/widgets/auth_link_error_view.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/auth/widgets/login_brand_mark.h"
#include "app/views/shared/widgets/password_field.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class AuthWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
    }
    void show(Gtk::Widget& content) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 600);
        window->add(content);
        window->show_all();
        viewtest::settle(loop);
    }
    Gtk::Widget* find(const std::string& name, bool visibleOnly = true) {
        auto all = viewtest::findAll(window.get(), name, visibleOnly);
        return all.empty() ? nullptr : all.front();
    }
    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
};

std::string nameOf(Gtk::Widget& w) { return accessibleName(w); }

}  // namespace

TEST_F(AuthWidgetsTest, AFieldValidatesWhenItLosesFocusAndOnChangeOnlyWhenAsked) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    InputField::Params p;
    p.label = "Email";
    p.key = "f.email";
    p.validator = [](const std::string& t) -> std::optional<std::string> {
        if (t.empty()) return std::string("Please enter your email");
        return std::nullopt;
    };
    auto* field = Gtk::make_managed<InputField>(p);
    auto* other = Gtk::make_managed<Gtk::Entry>();
    box->pack_start(*field, Gtk::PACK_SHRINK);
    box->pack_start(*other, Gtk::PACK_SHRINK);
    show(*box);
    window->present();
    field->entry().grab_focus();
    viewtest::settle(loop);
    EXPECT_EQ(field->errorText(), std::nullopt);
    // The window losing the focus to another program: the entry keeps the
    // window's focus and nothing is validated.
    GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
    out->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
    out->focus_change.in = FALSE;
    gtk_widget_send_focus_change(GTK_WIDGET(field->entry().gobj()), out);
    gdk_event_free(out);
    viewtest::settle(loop);
    EXPECT_EQ(field->errorText(), std::nullopt);
    other->grab_focus();
    viewtest::settle(loop);
    ASSERT_EQ(field->errorText(), std::optional<std::string>("Please enter your email"));
    auto* line = find("f.email.error");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(nameOf(*line), "Please enter your email");
    EXPECT_TRUE(field->entry().get_style_context()->has_class("error"));

    // Typing does not re-validate until asked to.
    field->entry().set_text("a");
    EXPECT_TRUE(field->errorText().has_value());
    field->setValidateOnChange(true);
    field->entry().set_text("ab");
    EXPECT_EQ(field->errorText(), std::nullopt);
    viewtest::settle(loop);
    EXPECT_EQ(find("f.email.error"), nullptr);
    EXPECT_FALSE(field->entry().get_style_context()->has_class("error"));
}

TEST_F(AuthWidgetsTest, APasswordStartsHiddenAndItsToggleSaysWhatItWillDo) {
    InputField::Params p;
    p.label = "Password";
    p.key = "f.password";
    auto* field = Gtk::make_managed<PasswordField>(p);
    show(*field);
    field->entry().set_text("secret");
    EXPECT_FALSE(field->entry().get_visibility());
    EXPECT_EQ(field->entry().get_invisible_char(), gunichar(0x2022));
    EXPECT_EQ(nameOf(field->toggle()), "Show password");
    field->toggle().clicked();
    EXPECT_TRUE(field->entry().get_visibility());
    EXPECT_EQ(nameOf(field->toggle()), "Hide password");
    field->toggle().clicked();
    EXPECT_FALSE(field->entry().get_visibility());
    field->setEnabled(false);
    EXPECT_FALSE(field->toggle().get_sensitive());
}

TEST_F(AuthWidgetsTest, AButtonPressesOnlyWhileEnabled) {
    int presses = 0;
    auto* button = Gtk::make_managed<CButton>(
        "Sign in", [&] { ++presses; }, CButton::Type::filled, "b");
    show(*button);
    button->clicked();
    EXPECT_EQ(presses, 1);
    button->setEnabled(false);
    button->clicked();
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button->get_sensitive());
    EXPECT_GE(button->get_allocated_height(), 56);
    button->setLabel("Signing in...");
    EXPECT_EQ(nameOf(*button), "Signing in...");
}

TEST_F(AuthWidgetsTest, TheBannerIsAnAlertWithItsMessage) {
    auto* banner = Gtk::make_managed<AuthErrorBanner>("Too many attempts. Wait a minute and try again.");
    show(*banner);
    EXPECT_EQ(accessibleRole(*banner), ATK_ROLE_ALERT);
    EXPECT_EQ(nameOf(*banner), "Too many attempts. Wait a minute and try again.");
    EXPECT_TRUE(banner->get_style_context()->has_class("auth-error-banner"));
}

TEST_F(AuthWidgetsTest, TheLinkErrorViewShowsASecondActionOnlyWithBothItsParts) {
    struct Case {
        std::optional<std::string> label;
        bool action;
        bool shown;
    };
    for (const Case& c : {Case{"Sign in instead", false, false}, Case{std::nullopt, true, false},
                          Case{"Sign in instead", true, true}}) {
        int primary = 0, secondary = 0;
        AuthLinkErrorView::Params p;
        p.title = "Invite expired";
        p.message = "This invite is no longer valid. Ask the person who invited you to send a new one.";
        p.barTitle = "Invitation";
        p.icon = "link_off";
        p.primaryLabel = "Go to sign in";
        p.primaryIcon = "login";
        p.primaryAction = [&] { ++primary; };
        p.secondaryLabel = c.label;
        if (c.action) p.secondaryAction = [&] { ++secondary; };
        auto* view = Gtk::make_managed<AuthLinkErrorView>(p);
        show(*view);
        EXPECT_EQ(find("auth.linkError.secondary") != nullptr, c.shown);
        auto* bar = dynamic_cast<Gtk::Label*>(find("auth.linkError.bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->get_text(), "Invitation");
        dynamic_cast<Gtk::Button*>(find("auth.linkError.primary"))->clicked();
        EXPECT_EQ(primary, 1);
        if (c.shown) {
            dynamic_cast<Gtk::Button*>(find("auth.linkError.secondary"))->clicked();
            EXPECT_EQ(secondary, 1);
        }
        window.reset();
        viewtest::settle(loop, 1);
    }
}

TEST_F(AuthWidgetsTest, TheBrandMarkIsOneImageNamedQuorvane) {
    auto* mark = Gtk::make_managed<LoginBrandMark>();
    show(*mark);
    EXPECT_EQ(accessibleRole(*mark), ATK_ROLE_IMAGE);
    EXPECT_EQ(nameOf(*mark), "Quorvane");
    EXPECT_EQ(mark->get_name(), "login.logo");
}

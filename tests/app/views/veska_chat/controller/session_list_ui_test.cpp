// The session list in a window of its own under the test display, over the
// application's container signed in against the local backend: headings and
// rows of the seeded sessions, the filter and its empty texts, a rename (a
// blank title refused with its notice), the delete of the open
// conversation, and the list used from the keyboard alone.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listboxrow.h>

#include "app/views/veska_chat/components/session_drawer.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Gtk::Widget* findNamed(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findNamed(child, name)) return hit;
    return nullptr;
}

Gtk::Button* findButton(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root))
        if (b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findButton(child, label)) return hit;
    return nullptr;
}

// The texts shown, icons aside.
void collectLabels(Gtk::Widget* root, std::vector<std::string>& out) {
    if (dynamic_cast<MIcon*>(root)) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) collectLabels(child, out);
}

std::string sessionId(const char* name) { return devserver::demoId("assistant-session", name); }

class SessionListUiTest : public UiTest {
protected:
    void SetUp() override {
        app.start();
        notices = Gtk::make_managed<platform::SnackbarHost>();
        list = Gtk::make_managed<VeskaSessionList>(*app.container,
                                                  VeskaSessionList::Options{[this] { ++selections; }, true});
        notices->add(*list);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        ASSERT_TRUE(app.runUntil([&] { return rowCount() == 4; }));
    }
    // The window goes before the container its list watches.
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    // Conversation rows, headings aside.
    int rowCount() {
        int n = 0;
        for (Gtk::Widget* w : list->rows().get_children())
            if (w->get_name().rfind("veska-session-", 0) == 0) ++n;
        return n;
    }
    // Headings and rows, top to bottom.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        for (Gtk::Widget* w : list->rows().get_children()) {
            auto* r = dynamic_cast<Gtk::ListBoxRow*>(w);
            if (!r) continue;
            if (Gtk::Widget* header = r->get_header()) collectLabels(header, out);
            collectLabels(r, out);
        }
        return out;
    }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*app.container, veskaChatControllerProvider);
    }
    Gtk::Widget* row(const char* name) { return findNamed(&list->rows(), VeskaSessionList::rowName(sessionId(name))); }

    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    platform::SnackbarHost* notices = nullptr;
    VeskaSessionList* list = nullptr;
    int selections = 0;
};

TEST_F(SessionListUiTest, HeadingsRowsAndTheFilter) {
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Today", "Crown margins on molars", "10 minutes ago", "Yesterday",
                                                    "Irrigation in endo", "a day ago", "Previous 7 days",
                                                    "Full-mouth rehabilitation plan", "3 days ago", "Older",
                                                    "Implant spacing", "9 days ago"}));
    auto& filter = list->filterField();
    EXPECT_EQ(filter.get_placeholder_text(), "Filter conversations");
    EXPECT_EQ(filter.get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "");
    filter.set_text("  IMPLANT ");
    pump();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_NE(row("implant-spacing"), nullptr);
    EXPECT_EQ(filter.get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), "Clear filter");
    filter.set_text("zzz");
    pump();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(list->emptyText(), "No matching conversations");
    filter.set_text("");
    pump();
    EXPECT_EQ(rowCount(), 4);
    EXPECT_EQ(list->emptyText(), "");
    auto* menu = findNamed(&list->rows(), VeskaSessionList::menuName(sessionId("crown-margins")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->get_tooltip_text(), "Conversation options");
    window->resize(360, 640);
    pump();
    viewtest::screenshotIfAsked(*window, "veska_session_list_360");
}

TEST_F(SessionListUiTest, ABlankRenameIsRefusedWithItsNoticeAndASavedOneShows) {
    auto openRename = [&] {
        const Json session{{"id", sessionId("endo-irrigation")}, {"title", "Irrigation in endo"}};
        auto renaming = list->renameFromMenu(session);
        pump();
        return renaming;
    };
    auto blank = openRename();
    auto* field = dynamic_cast<platform::CountedEntry*>(findNamed(host, "veska-rename-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Irrigation in endo");
    EXPECT_TRUE(field->entry().has_focus());
    field->setText("   ");
    static_cast<Gtk::Button*>(findNamed(host, "veska-rename-save"))->clicked();
    ASSERT_TRUE(app.runUntil([&] { return blank.isReady(); }));
    EXPECT_EQ(notices->currentMessage(), "Failed to rename conversation");
    ASSERT_TRUE(app.runUntil([&] { return findNamed(host, "veska-rename-field") == nullptr; }));

    auto saved = openRename();
    field = dynamic_cast<platform::CountedEntry*>(findNamed(host, "veska-rename-field"));
    ASSERT_NE(field, nullptr);
    field->setText("Sodium hypochlorite");
    field->entry().activate();
    ASSERT_TRUE(app.runUntil([&] { return saved.isReady(); }));
    ASSERT_TRUE(app.runUntil([&] {
        auto texts = rowTexts();
        return std::find(texts.begin(), texts.end(), "Sodium hypochlorite") != texts.end();
    }));

    // Cancel changes nothing.
    auto cancelled = openRename();
    static_cast<Gtk::Button*>(findNamed(host, "veska-rename-cancel"))->clicked();
    ASSERT_TRUE(app.runUntil([&] { return cancelled.isReady(); }));
}

TEST_F(SessionListUiTest, DeletingTheOpenConversationEmptiesIt) {
    auto* crown = dynamic_cast<Gtk::ListBoxRow*>(row("crown-margins"));
    ASSERT_NE(crown, nullptr);
    crown->activate();
    ASSERT_TRUE(app.runUntil([&] { return controller()->current().sessionId == sessionId("crown-margins"); }));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(controller()->current().messages.size(), 2u);
    ASSERT_TRUE(app.runUntil([&] {
        auto* r = row("crown-margins");
        return r && r->get_style_context()->has_class("veska-session-active");
    }));

    auto deleting = list->deleteFromMenu(Json{{"id", sessionId("crown-margins")}});
    pump();
    EXPECT_NE(findButton(host, "Cancel"), nullptr);
    Gtk::Button* confirm = findButton(host, "Delete");
    ASSERT_NE(confirm, nullptr);
    confirm->clicked();
    ASSERT_TRUE(app.runUntil([&] { return rowCount() == 3; }));
    EXPECT_EQ(controller()->current().sessionId, std::nullopt);
    EXPECT_TRUE(controller()->current().messages.empty());
    EXPECT_EQ(row("crown-margins"), nullptr);
}

TEST_F(SessionListUiTest, TheListWorksFromTheKeyboard) {
    list->newChatButton().grab_focus();
    pump();
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), GTK_WIDGET(list->filterField().gobj()));
    key(GDK_KEY_Tab);
    // The first conversation row has the focus.
    GtkWidget* first = focus();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(gtk_widget_get_name(first)), VeskaSessionList::rowName(sessionId("crown-margins")));
    key(GDK_KEY_Down);
    EXPECT_EQ(std::string(gtk_widget_get_name(focus())), VeskaSessionList::rowName(sessionId("endo-irrigation")));
    key(GDK_KEY_Return);
    ASSERT_TRUE(app.runUntil([&] { return controller()->current().sessionId == sessionId("endo-irrigation"); }));
    // The row keeps the focus across the rebuild, and the menu key opens
    // its menu, whose first entry renames.
    EXPECT_EQ(std::string(gtk_widget_get_name(focus())), VeskaSessionList::rowName(sessionId("endo-irrigation")));
    const int layers = host->layerCount();
    key(GDK_KEY_Menu);
    EXPECT_EQ(host->layerCount(), layers + 1);
    key(GDK_KEY_Return);
    ASSERT_TRUE(app.runUntil([&] { return findNamed(host, "veska-rename-field") != nullptr; }));
    key(GDK_KEY_Escape);
    ASSERT_TRUE(app.runUntil([&] { return findNamed(host, "veska-rename-field") == nullptr; }));
    // Enter on "New chat" starts a fresh conversation.
    list->newChatButton().grab_focus();
    key(GDK_KEY_Return);
    EXPECT_EQ(controller()->current().sessionId, std::nullopt);
}

}  // namespace
}  // namespace quorvane

// The e-mail templates pages in a real window against the local backend:
// the list and its rows, opening the editor through its route (an id with
// "/", "?" and "%" stays one segment), Save shown after the first edit,
// the checks made only when saving, a refused save that keeps what was
// typed, a stored preheader cleared on the server, Save disabled while a
// save runs, the list kept on screen while it reloads, the question before
// unsaved changes are dropped, a save that returns to the list, and the
// error states with Retry when the templates cannot be loaded.
#include <gtest/gtest.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include "app/config/router/records/admin.h"
#include "app/repositories/email_template/email_template_providers.h"
#include "app/views/admin/email_templates/email_template_body_field.h"
#include "app/views/admin/email_templates/email_template_editor_page.h"
#include "app/views/admin/email_templates/email_templates_page.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/input_field.h"
#include "devserver/areas/email_templates/email_templates_api.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;

namespace {

std::string seededTemplate(const char* key) { return devserver::EmailTemplatesApi::seededTemplateId(key); }

TEST(EmailTemplateItemLines, ARowShowsTheSubjectAndTheChangeOnlyWhenSet) {
    uitest::ensureGtk();
    struct Case {
        EmailTemplate value;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {EmailTemplate{.id = "a", .name = "Bare"}, {"Bare"}},
        {EmailTemplate{.id = "b", .name = "With subject", .subject = std::string("Hello")}, {"With subject", "Hello"}},
        {EmailTemplate{.id = "c", .name = "Dated", .updatedAt = platform::DateTime::utc(2024, 3, 5, 23, 59)},
         {"Dated", "Updated: 5/3/2024"}},
    };
    for (const Case& c : cases) {
        auto* item = Gtk::make_managed<EmailTemplateItem>(c.value, [] {});
        EXPECT_EQ(item->lines(), c.lines) << c.value.name;
        delete item;
    }
}

class EmailTemplatesViewTest : public ::testing::Test {
protected:
    void start(const std::string& email) {
        uitest::ensureGtk();
        backend.start(loop, testing_repositories::devserverOptions(), email);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig config;
        config.initialLocation = "/admin/emails/templates";
        platform::GoRoute editor{
            .path = ":templateId",
            .name = EmailTemplateEditorPageRoute::kName,
            .builder = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                return Gtk::make_managed<EmailTemplateEditorPage>(*container,
                                                                  EmailTemplateEditorPageRoute::fromState(s).templateId);
            },
            .onExit = [](platform::RouteContext&, const platform::RouterState& s) {
                return UnsavedChangesGuard::confirmRouteExit(s);
            },
            .onExitAsksUser = true};
        config.routes = {
            {.path = "/admin", .name = "admin",
             .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                 return Gtk::make_managed<Gtk::Label>("the dashboard");
             }},
            {.path = "/admin/emails/templates", .name = EmailTemplatesPageRoute::kName,
             .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                 return Gtk::make_managed<EmailTemplatesPage>(*container);
             },
             .routes = {editor}},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), 1000, 900);
        window = std::move(hosted.window);
        viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            viewtest::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        viewtest::settle(loop);
        return done();
    }
    template <class W>
    W* shownPage() {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* page = dynamic_cast<W*>(w); page && page->get_mapped()) return page;
        return nullptr;
    }
    bool listShows(const std::string& state) {
        listPage = shownPage<EmailTemplatesPage>();
        return listPage && listPage->shownState() == state;
    }
    EmailTemplateEditorPage* shownEditor() { return shownPage<EmailTemplateEditorPage>(); }
    void openEditor(const char* key) {
        ASSERT_TRUE(waitFor([&] { return listShows("list"); }));
        for (EmailTemplateItem* item : listPage->items())
            if (item->emailTemplate().id == seededTemplate(key)) item->clicked();
        ASSERT_TRUE(waitFor([&] { return shownEditor() && shownEditor()->shownState() == "editor"; }));
    }
    Gtk::Button* button(const std::string& key) {
        auto found = viewtest::findAll(window.get(), key);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    }
    void press(const std::string& key) {
        Gtk::Button* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        b->clicked();
        viewtest::settle(loop);
    }
    void type(InputField* field, const std::string& text) {
        field->setText(text);
        viewtest::settle(loop);
    }
    // What the backend holds now, read with a fresh repository.
    EmailTemplate stored(const char* key) {
        EmailTemplateRepositoryImpl repo(backend.api);
        auto f = repo.getTemplate(seededTemplate(key));
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.hasError() || !f.get() ? EmailTemplate{} : *f.get();
    }
    void save() {
        press("email-template-save");
        ASSERT_TRUE(waitFor([&] {
            return !shownEditor() || !platform::read(*container, emailTemplateActionProvider).isLoading();
        }));
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    EmailTemplatesPage* listPage = nullptr;
};

TEST_F(EmailTemplatesViewTest, TheListShowsTheSeededTemplatesInOrderAndARowOpensItsEditor) {
    start("alex.morgan@quorvane.test");
    ASSERT_TRUE(waitFor([&] { return listShows("list"); }));
    const auto items = listPage->items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->lines().at(0), "Welcome");
    EXPECT_EQ(items[0]->lines().at(1), "Welcome to Quorvane, {{first_name}}");
    EXPECT_EQ(items[0]->lines().at(2).rfind("Updated: ", 0), 0u);
    EXPECT_EQ(items[4]->lines().at(0), "Password Reset");
    EXPECT_TRUE(viewtest::showsText(window.get(), "Email Templates"));

    items[3]->clicked();
    ASSERT_TRUE(waitFor([&] { return shownEditor() && shownEditor()->shownState() == "editor"; }));
    EXPECT_EQ(shownEditor()->templateId(), seededTemplate("invitation"));
    EXPECT_EQ(shownEditor()->barTitle(), "Edit Template");
    EXPECT_EQ(shownEditor()->nameField()->text(), "Invitation");
    EXPECT_TRUE(shownEditor()->bodyField()->textView()->get_monospace());
    EXPECT_EQ(shownEditor()->bodyField()->text().rfind("<p>{{inviter_name}}", 0), 0u);
    EXPECT_TRUE(router->canPop()) << "the editor stands above the list";
}

// An id is one segment of the editor's location: it cannot open another page or template.
TEST_F(EmailTemplatesViewTest, AnIdWithASlashAQuestionMarkAndAPercentOpensItsOwnEditor) {
    start("alex.morgan@quorvane.test");
    ASSERT_TRUE(waitFor([&] { return listShows("list"); }));
    const std::string crafted = seededTemplate("welcome") + "/x?y=%41";
    listPage->open(EmailTemplate{.id = crafted, .name = "Crafted"});
    ASSERT_TRUE(waitFor([&] { return shownEditor() && shownEditor()->shownState() != "loading"; }));
    EXPECT_EQ(shownEditor()->templateId(), crafted);
    EXPECT_EQ(shownEditor()->shownState(), "missing");
    EXPECT_EQ(shownEditor()->barTitle(), "Template Not Found");
    EXPECT_TRUE(viewtest::showsText(window.get(), "The requested template was not found."));
}

TEST_F(EmailTemplatesViewTest, ARefreshKeepsTheListShownUntilTheNewOneArrives) {
    start("alex.morgan@quorvane.test");
    ASSERT_TRUE(waitFor([&] { return listShows("list"); }));
    const char* route = "/api/admin/emails/templates";
    backend.server->faults().holdNext("GET", route);
    listPage->refreshButton()->clicked();
    ASSERT_TRUE(loop.runUntil([&] { return backend.server->faults().holding("GET", route); }, std::chrono::seconds(5)));
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    EXPECT_EQ(listPage->shownState(), "list") << "no spinner on a reload";
    EXPECT_EQ(listPage->items().size(), 5u);
    backend.server->faults().release("GET", route);
    ASSERT_TRUE(waitFor([&] { return !platform::read(*container, emailTemplatesProvider).isLoading(); }));
    EXPECT_TRUE(listShows("list"));
    EXPECT_EQ(listPage->items().size(), 5u);
}

TEST_F(EmailTemplatesViewTest, SaveShowsAfterTheFirstEditAndStaysWhenItIsUndone) {
    start("alex.morgan@quorvane.test");
    openEditor("welcome");
    EmailTemplateEditorPage* page = shownEditor();
    EXPECT_FALSE(page->saveButton()->get_visible());
    type(page->nameField(), "Welcomex");
    EXPECT_TRUE(page->saveButton()->get_visible());
    EXPECT_TRUE(viewtest::showsText(page->saveButton(), "Save")) << "its label is shown, not only its name";
    type(page->nameField(), "Welcome");
    EXPECT_TRUE(page->saveButton()->get_visible());
}

TEST_F(EmailTemplatesViewTest, AnEmptySubjectIsCheckedOnSaveAndARefusedSaveKeepsWhatWasTyped) {
    start("alex.morgan@quorvane.test");
    openEditor("invitation");
    EmailTemplateEditorPage* page = shownEditor();
    const EmailTemplate before = stored("invitation");
    type(page->subjectField(), "");
    page->bodyField()->setText("");
    viewtest::settle(loop);
    EXPECT_FALSE(page->subjectField()->errorText()) << "nothing is checked while typing";
    save();
    EXPECT_EQ(page->subjectField()->errorText(), std::optional<std::string>("Subject is required"));
    EXPECT_EQ(page->bodyField()->errorText(), std::optional<std::string>("Body is required"));
    EXPECT_FALSE(page->nameField()->errorText());
    EXPECT_TRUE(viewtest::showsText(window.get(), "Body is required"));
    EXPECT_EQ(stored("invitation"), before) << "nothing was sent";
    page->bodyField()->setText("<p>Join us</p>");
    viewtest::settle(loop);

    type(page->nameField(), "Invitation to the network");
    type(page->subjectField(), " ");
    save();
    EXPECT_FALSE(page->subjectField()->errorText()) << "a subject of one space passes";
    ASSERT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "Error updating template: A template needs a subject."); }));
    ASSERT_EQ(shownEditor(), page) << "the page stays";
    EXPECT_EQ(page->nameField()->text(), "Invitation to the network");
    EXPECT_EQ(page->subjectField()->text(), " ");
    EXPECT_TRUE(page->saveButton()->get_visible());
    EXPECT_EQ(stored("invitation"), before);
}

TEST_F(EmailTemplatesViewTest, ClearingAStoredPreheaderClearsItOnTheServerAndTheSaveReturnsToTheList) {
    start("alex.morgan@quorvane.test");
    openEditor("welcome");
    EmailTemplateEditorPage* page = shownEditor();
    ASSERT_EQ(page->preheaderField()->text(), "Your professional network is ready");
    type(page->preheaderField(), "");
    type(page->nameField(), "Welcome aboard");
    save();
    ASSERT_TRUE(waitFor([&] { return listShows("list") && !shownEditor(); }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Template saved successfully"));
    EXPECT_EQ(stored("welcome").preheader, std::nullopt) << "the emptied field cleared the stored preheader";
    ASSERT_TRUE(waitFor([&] {
        return listShows("list") && !listPage->items().empty() && listPage->items()[0]->lines()[0] == "Welcome aboard";
    }));

    // A template without a preheader saved with the field empty keeps none.
    openEditor("waitlist-rejected");
    type(shownEditor()->nameField(), "Waitlist Declined");
    save();
    ASSERT_TRUE(waitFor([&] { return listShows("list") && !shownEditor(); }));
    EXPECT_EQ(stored("waitlist-rejected").name, "Waitlist Declined");
    EXPECT_EQ(stored("waitlist-rejected").preheader, std::nullopt);
}

TEST_F(EmailTemplatesViewTest, WhileASaveRunsSaveIsDisabledAndShowsASpinner) {
    start("alex.morgan@quorvane.test");
    openEditor("invitation");
    EmailTemplateEditorPage* page = shownEditor();
    type(page->nameField(), "Invitation (held)");
    // The server holds the save; the loop runs without waiting for it.
    const char* route = "/api/admin/emails/templates/:id";
    backend.server->faults().holdNext("PUT", route);
    page->saveButton()->clicked();
    ASSERT_TRUE(loop.runUntil([&] { return backend.server->faults().holding("PUT", route); }, std::chrono::seconds(5)));
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    ASSERT_EQ(shownEditor(), page);
    EXPECT_TRUE(platform::read(*container, emailTemplateActionProvider).isLoading());
    EXPECT_FALSE(page->saveButton()->get_sensitive()) << "one update at a time";
    EXPECT_NE(dynamic_cast<Gtk::Spinner*>(page->saveButton()->get_child()), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*page->saveButton()).name, "Saving");
    backend.server->faults().release("PUT", route);
    ASSERT_TRUE(waitFor([&] { return listShows("list") && !shownEditor(); }));
    EXPECT_EQ(stored("invitation").name, "Invitation (held)");
}

TEST_F(EmailTemplatesViewTest, LeavingWithUnsavedChangesAsksFirst) {
    start("alex.morgan@quorvane.test");
    openEditor("password-reset");
    EmailTemplateEditorPage* page = shownEditor();
    page->bodyField()->setText(std::string(4000, 'x'));
    viewtest::settle(loop);
    router->pop();
    viewtest::settle(loop);
    ASSERT_TRUE(waitFor([&] { return button(UnsavedChangesGuard::kCancelKey) != nullptr; })) << "Back asks";
    press(UnsavedChangesGuard::kCancelKey);
    ASSERT_EQ(shownEditor(), page);
    EXPECT_EQ(page->bodyField()->text().size(), 4000u);

    router->go("/admin");
    ASSERT_TRUE(waitFor([&] { return button(UnsavedChangesGuard::kDiscardKey) != nullptr; })) << "another route asks";
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "the dashboard"); }));
    EXPECT_NE(stored("password-reset").body, std::string(4000, 'x'));
}

TEST_F(EmailTemplatesViewTest, TemplatesThatCannotBeLoadedShowTheErrorStateWithRetry) {
    // A plain member's token: every read is refused.
    start("demo@quorvane.test");
    ASSERT_TRUE(waitFor([&] { return listShows("error"); }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Error loading templates"));
    EXPECT_FALSE(viewtest::showsText(window.get(), "No email templates found"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Retry"));
    EmailTemplateEditorPageRoute route;
    route.templateId = seededTemplate("welcome");
    router->go(route.location());
    ASSERT_TRUE(waitFor([&] { return shownEditor() && shownEditor()->shownState() == "error"; }));
    EXPECT_EQ(shownEditor()->barTitle(), "Error");
    EXPECT_FALSE(viewtest::showsText(window.get(), "Template Not Found"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Retry"));
}

}  // namespace

// The space form in a window under Xvfb, writing through the real space
// writes and repository to a loopback server: a new space with the
// defaults (sent in UTC), the checks that stop a save, an edit by a
// space's admin that never carries the template, a platform
// administrator's template change, the stored join policy saved back as
// invitation only, and the conditional sections.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "app/views/spaces/details_form/space_handle_field.h"
#include "app/views/spaces/details_form/space_visibility_choice.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/views/view_test_support.h"

namespace space_details_form_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class NoMembersToLoad : public AllUsersController {
public:
    platform::Future<MemberList> build() override { return platform::Future<MemberList>::ready(MemberList{}); }
};

class SpaceDetailsFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        auto& s = api.server();
        s.Post("/spaces", [](const httplib::Request& req, httplib::Response& res) {
            Json body = Json::parse(req.body);
            body["id"] = "srv-1";
            res.set_content(body.dump(), "application/json");
        });
        s.Patch(R"(/spaces/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            Json body = Json::parse(req.body);
            body["id"] = req.matches[1];
            body["createdAt"] = "2026-01-01T00:00:00Z";
            res.set_content(body.dump(), "application/json");
        });
        api.start();
    }
    void TearDown() override {
        window.reset();
        membersHeld.reset();
        container.reset();
        api.stop();
    }

    void makeContainer(bool platformAdmin) {
        auto client = postable_test::clientOf(session, api.url());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(spaceRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<SpaceRepository>(std::make_shared<SpaceRepositoryImpl>(client))));
        o.overrides.push_back(handleRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<HandleRepository>(std::make_shared<HandleRepositoryImpl>(client))));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<NoMembersToLoad>(); }));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("u-owner")));
        o.overrides.push_back(isQuorvaneAdminProvider.overrideWithValue(platformAdmin));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    SpaceDetailsFormBody& open(std::optional<SpaceModel> space, bool platformAdmin, bool membersKnown = false) {
        makeContainer(platformAdmin);
        if (membersKnown) {
            // As in the running app, where the member list is already there
            // when the page opens: the form is built at once.
            membersHeld = std::make_shared<platform::ProviderSubscription>(
                platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {}));
            loop.runUntilIdle();
        }
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 1400);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        const bool embedded = space.has_value();
        form = Gtk::make_managed<SpaceDetailsFormBody>(*container, std::move(space), embedded);
        overlays->add(*form);
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*snackbars, *container);
        window->show_all();
        viewtest::paintFrames(*window, loop, 3);
        loop.pumpFrame();
        EXPECT_TRUE(viewtest::runUntil(loop, [this] { return form->formShown(); }));
        viewtest::settle(loop);
        return *form;
    }

    void submit() {
        auto sent = api.requests().size();
        form->submitButton()->clicked();
        viewtest::runUntil(loop, [&] { return api.requests().size() > sent && !form->saving(); });
        viewtest::settle(loop);
    }

    SpaceModel stored(Json extra) {
        Json j{{"id", "sp-1"}, {"name", "Bright Smiles"}, {"description", "A group of practices"},
               {"owner", "u-owner"}, {"createdAt", "2026-01-01T00:00:00Z"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
        return SpaceModel::fromJson(j);
    }

    Json lastBody() { return Json::parse(api.last().body); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::ProviderSubscription> membersHeld;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    SpaceDetailsFormBody* form = nullptr;
};

TEST_F(SpaceDetailsFormTest, ANewSpaceWithTheDefaultsIsAListedOpenStudyClubCreatedInUtc) {
    open(std::nullopt, true);
    EXPECT_FALSE(form->editing());
    EXPECT_EQ(form->submitButton()->get_label(), "Create Space");
    ASSERT_NE(form->typeSection()->picker(), nullptr);
    EXPECT_TRUE(form->typeSection()->picker()->chip("study_club")->get_active());
    EXPECT_EQ(form->section("Handle"), nullptr);
    EXPECT_EQ(form->section("Referrals"), nullptr);
    viewtest::screenshotIfAsked(*window, "space_details_form_create");

    form->submitButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(form->nameError()->get_text(), "Give the space a name");
    EXPECT_EQ(form->descriptionError()->get_text(), "Add a short description");
    EXPECT_EQ(api.requests().size(), 0u);

    form->nameEntry()->set_text("  Night Owls Endo  ");
    form->descriptionView()->get_buffer()->set_text(" Late cases, shared. ");
    submit();
    const Json body = lastBody();
    EXPECT_EQ(api.last().path, "/spaces");
    EXPECT_EQ(body["name"], "Night Owls Endo");
    EXPECT_EQ(body["description"], "Late cases, shared.");
    EXPECT_EQ(body["templateId"], "study_club");
    EXPECT_EQ(body["type"], "public");
    EXPECT_EQ(body["visibility"], "public");
    EXPECT_EQ(body["isPrivate"], false);
    const std::string createdAt = body.value("createdAt", "");
    EXPECT_EQ(createdAt.empty() ? ' ' : createdAt.back(), 'Z') << createdAt;
}

TEST_F(SpaceDetailsFormTest, APlatformAdministratorCreatesASpaceOfAnotherTemplate) {
    open(std::nullopt, true, true);
    ASSERT_NE(form->typeSection()->picker(), nullptr);
    Gtk::ToggleButton* dso = form->typeSection()->picker()->chip("dso");
    ASSERT_NE(dso, nullptr);
    EXPECT_TRUE(dso->is_sensitive()) << "the chips answer once the writes are ready";
    dso->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(form->templateId(), std::string("dso"));
    form->nameEntry()->set_text("Peak Dental Group");
    form->descriptionView()->get_buffer()->set_text("Practices along the Front Range.");
    submit();
    EXPECT_EQ(lastBody()["templateId"], "dso");
}

TEST_F(SpaceDetailsFormTest, ASpaceAdminsSaveNeverCarriesTheTemplate) {
    open(stored({{"templateId", "dso"}, {"visibility", "members_only"}, {"isPrivate", true},
                 {"currentUserRole", "admin"}, {"owner", "someone-else"}}),
         false);
    ASSERT_TRUE(form->editing());
    EXPECT_EQ(form->submitButton()->get_label(), "Update Space");
    EXPECT_EQ(form->typeSection()->picker(), nullptr);
    ASSERT_NE(form->typeSection()->readOnlyBox(), nullptr);
    EXPECT_NE(form->section("Handle"), nullptr) << "an admin of the space sets its handle";
    EXPECT_EQ(form->visibility(), "private");
    ASSERT_NE(form->visibilityChoice()->card("Invite only"), nullptr);
    EXPECT_TRUE(form->visibilityChoice()->card("Invite only")->selected());
    submit();
    const Json body = lastBody();
    EXPECT_EQ(api.last().path, "/spaces/sp-1");
    EXPECT_FALSE(body.contains("templateId")) << body.dump();
    EXPECT_EQ(body["visibility"], "private");
    EXPECT_EQ(body["isPrivate"], true);
}

TEST_F(SpaceDetailsFormTest, APlatformAdministratorChangesTheTemplate) {
    open(stored({{"templateId", "study_club"}}), true);
    ASSERT_NE(form->typeSection()->picker(), nullptr);
    form->typeSection()->picker()->chip("dso")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(form->templateId(), std::string("dso"));
    EXPECT_TRUE(form->typeSection()->picker()->chip("dso")->get_active());
    EXPECT_FALSE(form->typeSection()->picker()->chip("study_club")->get_active());
    // Tapping a Discover card keeps the join policy, and the other way round.
    form->visibilityChoice()->card("No, keep it hidden")->clicked();
    form->visibilityChoice()->card("I approve each member")->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(form->isPrivate());
    EXPECT_EQ(form->visibility(), "organization");
    submit();
    const Json body = lastBody();
    EXPECT_EQ(body["templateId"], "dso");
    EXPECT_EQ(body["visibility"], "organization");
    EXPECT_EQ(body["isPrivate"], true);
}

TEST_F(SpaceDetailsFormTest, ThePracticesReferralLinkIsCheckedAndAnEmptyOneClearsIt) {
    open(stored({{"templateId", "private_practice"}, {"referralFormUrl", "https://smilecare.com/refer"}}), false);
    ASSERT_NE(form->section("Referrals"), nullptr);
    EXPECT_EQ(form->section("Class privacy"), nullptr);
    EXPECT_EQ(form->referralEntry()->get_text(), "https://smilecare.com/refer");
    viewtest::screenshotIfAsked(*window, "space_details_form_edit");
    form->referralEntry()->set_text("https://smilecare.com/" + std::string(480, 'r'));
    form->submitButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(form->referralError()->get_text(), "Use a link of 500 characters or fewer");
    EXPECT_EQ(api.requests().size(), 0u);
    form->referralEntry()->set_text("   ");
    submit();
    EXPECT_EQ(lastBody()["referralFormUrl"], "");
}

TEST_F(SpaceDetailsFormTest, ACourseWithoutAPeerSettingKeepsItUntouched) {
    open(stored({{"subspaceKind", "course"}, {"parentSpaceId", "school"}}), false);
    EXPECT_EQ(form->section("Class privacy"), nullptr);
    submit();
    EXPECT_FALSE(lastBody().contains("peerViewingEnabled"));
    EXPECT_FALSE(lastBody().contains("referralFormUrl"));
}

TEST_F(SpaceDetailsFormTest, ACourseWithItsPeerSettingShowsTheSwitch) {
    open(stored({{"subspaceKind", "course"}, {"parentSpaceId", "school"}, {"peerViewingEnabled", false}}), false);
    ASSERT_NE(form->section("Class privacy"), nullptr);
    form->peerViewingSwitch()->set_active(true);
    submit();
    EXPECT_EQ(lastBody()["peerViewingEnabled"], true);
}

}  // namespace
}  // namespace space_details_form_test

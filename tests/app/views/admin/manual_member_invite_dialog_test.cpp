// The sheet for inviting one colleague in a real window against the local
// backend, signed in as grace-liu on Harbor Family Dental, timers on the
// test loop's clock: the role first, the dentist's NPI found, what blocks
// Send, a bad phone scrolled to, a refused note, the success view, and no
// admin access for an inviter who may not make admins.
#include <gtest/gtest.h>

#include <atk/atk.h>
#include <gtkmm/window.h>

#include <mutex>
#include <thread>

#include "app/config/root/root_providers.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/admin/widgets/invite_identity_parts.h"
#include "app/views/admin/widgets/manual_member_invite_dialog.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/counted_text.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

using namespace quorvane;

namespace {

constexpr const char* kGraceEmail = "grace.liu@quorvane.test";

struct Sent {
    std::string method, path, body;
};

class ManualMemberInviteTest : public ::testing::Test {
protected:
    void start(std::map<std::string, std::string> settings = {}, bool course = false, int height = 900) {
        uitest::ensureGtk();
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (auto& [flag, value] : settings) options.settings[flag] = value;
        options.bodyTap = [this](const std::string& method, const std::string& path, const std::string& body) {
            std::lock_guard lock(mutex);
            sent.push_back({method, path, body});
        };
        backend.start(loop, options, kGraceEmail);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        auto prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
        prefs->set(kAuthenticatedUserId, devserver::demoMemberId("grace-liu")).ignore();
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        // A course's manager who may make admins of it.
        if (course) o.overrides.push_back(canAssignAdminsProvider(spaceId).overrideWithValue(true));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        ManualInviteInputs inputs;
        inputs.spaceId = spaceId;
        inputs.spaceName = "Harbor Family Dental";
        inputs.isCourseSpace = course;
        inputs.isSchoolSpace = course;
        sheet = Gtk::make_managed<ManualMemberInviteSheet>(*container, inputs, [this] { ++closed; });
        // What the sheet tells assistive technology, as ATK hears it.
        g_signal_connect(gtk_widget_get_accessible(GTK_WIDGET(sheet->gobj())), "visible-data-changed",
                         G_CALLBACK(+[](AtkObject* obj, gpointer self) {
                             static_cast<ManualMemberInviteTest*>(self)->announced.emplace_back(atk_object_get_name(obj));
                         }),
                         this);
        auto hosted = viewtest::hostedWindow(*container, *sheet, 1440, height);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        window->present();
        viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 800 && !done(); ++i) {
            viewtest::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        viewtest::settle(loop);
        return done();
    }
    int posts() {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const Sent& s : sent)
            if (s.method == "POST" && s.path == "/spaces/" + spaceId + "/invites") ++n;
        return n;
    }
    nlohmann::json lastPost() {
        std::lock_guard lock(mutex);
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->method == "POST" && it->path == "/spaces/" + spaceId + "/invites") return nlohmann::json::parse(it->body);
        return nullptr;
    }
    void type(Gtk::Entry& entry, const std::string& text) {
        entry.set_text(text);
        viewtest::settle(loop);
    }
    bool shows(const std::string& text) { return viewtest::showsText(window.get(), text); }
    // The face as it stands, wide and then 900 wide.
    void shoot(const std::string& name) {
        viewtest::screenshotIfAsked(*window, name + "-1440");
        window->resize(900, window->get_height());
        viewtest::settle(loop);
        viewtest::screenshotIfAsked(*window, name + "-900");
        window->resize(1440, window->get_height());
        viewtest::settle(loop);
    }
    void pick(MemberTypeCopy type) {
        ASSERT_NE(sheet->roleChip(type), nullptr);
        sheet->roleChip(type)->clicked();
        viewtest::settle(loop);
    }

    platform::TestEventLoop loop;
    std::mutex mutex;
    std::vector<Sent> sent;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
    ManualMemberInviteSheet* sheet = nullptr;
    int closed = 0;
    std::vector<std::string> announced;
    const std::string spaceId = devserver::demoId("space", "harbor-family-dental");
};

TEST_F(ManualMemberInviteTest, ADentistIsFoundByNpiAndTheInvitationIsCreated) {
    start();
    EXPECT_TRUE(shows("Choose a role to continue."));
    EXPECT_NE(sheet->roleChip(MemberTypeCopy::dentist), nullptr);
    EXPECT_NE(sheet->roleChip(MemberTypeCopy::dentalStaff), nullptr);
    EXPECT_EQ(sheet->roleChip(MemberTypeCopy::faculty), nullptr) << "a practice is no school";
    EXPECT_FALSE(sheet->sendButton().get_sensitive());
    EXPECT_FALSE(sheet->licensure().get_mapped()) << "the role step alone";
    EXPECT_FALSE(sheet->email().get_mapped());
    viewtest::screenshotIfAsked(*window, "manual-invite-role-1440");

    pick(MemberTypeCopy::dentist);
    EXPECT_EQ(announced, std::vector<std::string>{"More fields are now available"});
    EXPECT_TRUE(sheet->licensure().toggle().get_active());
    EXPECT_FALSE(sheet->licensure().toggle().get_sensitive()) << "a dentist is licensed";
    EXPECT_TRUE(sheet->npi().is_visible());
    EXPECT_FALSE(sheet->firstName().is_visible());
    EXPECT_TRUE(shows("Look up their NPI or tap \"Enter name manually\" to continue."));
    EXPECT_FALSE(sheet->adminSegment()->is_visible()) << "grace-liu may not make admins of Harbor";

    type(sheet->npi().entry(), "1334455668");
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(waitFor([&] { return sheet->state().record().has_value(); }));
    EXPECT_TRUE(shows("Found: Teresa Wong, Dentist, General Practice"));
    EXPECT_EQ(sheet->firstName().entry().get_text(), "Teresa");
    EXPECT_EQ(sheet->lastName().entry().get_text(), "Wong");
    EXPECT_TRUE(sheet->firstName().entry().get_editable()) << "nothing is locked here";
    EXPECT_TRUE(shows("Enter their email to continue."));
    type(sheet->email().entry(), "teresa.wong@harbor.test");
    EXPECT_TRUE(sheet->sendButton().get_sensitive());
    viewtest::screenshotIfAsked(*window, "manual-invite-dentist-1440");
    window->resize(900, 900);
    viewtest::settle(loop);
    viewtest::screenshotIfAsked(*window, "manual-invite-dentist-900");

    sheet->sendButton().clicked();
    ASSERT_TRUE(waitFor([&] { return sheet->successShown() || (!sheet->sending() && posts() > 0); }));
    ASSERT_TRUE(sheet->successShown());
    const nlohmann::json body = lastPost();
    EXPECT_EQ(body["email"], "teresa.wong@harbor.test");
    EXPECT_EQ(body["roleOnAccept"], "member");
    EXPECT_EQ(body["npiPrefill"], "1334455668");
    EXPECT_EQ(body["metadata"]["memberType"], "dentist");
    EXPECT_EQ(body["metadata"]["credential"], "D.M.D.");
    EXPECT_EQ(body["inviterMessage"],
              "Hi Teresa, you've been invited to join Harbor Family Dental on Quorvane. Click the link to set up your "
              "account and join.");
    EXPECT_TRUE(shows("Invite created"));
    EXPECT_TRUE(shows("Invite emailed to teresa.wong@harbor.test."));
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), "Invite created");
    viewtest::screenshotIfAsked(*window, "manual-invite-success-900");
    auto done = viewtest::findAll(window.get(), "manualMemberInvite.done");
    ASSERT_EQ(done.size(), 1u);
    dynamic_cast<Gtk::Button*>(done.front())->clicked();
    EXPECT_EQ(closed, 1);
}

TEST_F(ManualMemberInviteTest, ABadPhoneOnSendIsShownAndNothingIsSent) {
    start();
    pick(MemberTypeCopy::dentist);
    sheet->enterNameManually().clicked();
    viewtest::settle(loop);
    type(sheet->email().entry(), "someone@harbor.test");
    type(sheet->phone().entry(), "12ab34");
    EXPECT_EQ(sheet->phone().entry().get_text(), "1234") << "letters never reach the field";
    sheet->sendButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(posts(), 0);
    EXPECT_TRUE(shows("Dentists must have an NPI on file"));
    EXPECT_TRUE(shows("Enter a 10-digit US number, or start with + and the country code"));
    shoot("manual-invite-dentist-errors");
}

TEST_F(ManualMemberInviteTest, ANewRoleEmptiesTheNamesButKeepsTheEmail) {
    start();
    pick(MemberTypeCopy::dentalStaff);
    EXPECT_TRUE(sheet->firstName().is_visible()) << "staff need no NPI";
    shoot("manual-invite-staff");
    type(sheet->firstName().entry(), "Lee");
    type(sheet->email().entry(), "lee@harbor.test");
    type(sheet->jobTitle().entry(), "Office Manager");
    type(sheet->phone().entry(), "(555) 234-5678");
    sheet->note().setText("Welcome aboard");
    viewtest::settle(loop);
    pick(MemberTypeCopy::dentist);
    EXPECT_EQ(sheet->firstName().entry().get_text(), "");
    EXPECT_EQ(sheet->jobTitle().entry().get_text(), "");
    EXPECT_EQ(sheet->email().entry().get_text(), "lee@harbor.test");
    EXPECT_EQ(sheet->phone().entry().get_text(), "(555) 234-5678");
    EXPECT_EQ(sheet->note().text(), "Welcome aboard");
    type(sheet->npi().entry(), "1334455668");
    pick(MemberTypeCopy::dentalStaff);
    pick(MemberTypeCopy::dentist);
    EXPECT_EQ(sheet->npi().entry().get_text(), "1334455668") << "the NPI stays across roles";
    EXPECT_EQ(sheet->note().text(), "Welcome aboard");
}

TEST_F(ManualMemberInviteTest, ARefusedNoteShowsItsErrorAndTypingClearsIt) {
    start();
    pick(MemberTypeCopy::dentalStaff);
    type(sheet->email().entry(), "front.desk@harbor.test");
    sheet->note().setText("About the patient in room 2");
    viewtest::settle(loop);
    sheet->sendButton().clicked();
    ASSERT_TRUE(waitFor([&] { return !sheet->sending() && posts() == 1; }));
    ASSERT_TRUE(sheet->noteError()) << "refused as patient information";
    EXPECT_TRUE(shows(*sheet->noteError()));
    shoot("manual-invite-note-refused");
    EXPECT_FALSE(sheet->successShown());
    sheet->note().setText("Welcome to the team");
    viewtest::settle(loop);
    EXPECT_FALSE(sheet->noteError());
}

TEST_F(ManualMemberInviteTest, InACourseFacultyStartAsCourseAdminAndAHandPickedMemberStays) {
    start({}, true);
    std::vector<std::string> chips;
    for (MemberTypeCopy t : sheet->state().roleChoices()) chips.push_back(sheet->state().roleChipLabel(t));
    EXPECT_EQ(chips, (std::vector<std::string>{"Faculty", "Resident", "Student", "Staff"}));
    pick(MemberTypeCopy::faculty);
    ASSERT_TRUE(sheet->adminSegment()->is_visible());
    EXPECT_EQ(sheet->adminSegment()->get_label(), "Course admin");
    EXPECT_EQ(sheet->state().access(), "admin");
    EXPECT_TRUE(shows("Faculty start as course admin so they can grade this course."));
    auto member = viewtest::findAll(window.get(), "manualMemberInvite.access.member");
    ASSERT_EQ(member.size(), 1u);
    dynamic_cast<Gtk::Button*>(member.front())->clicked();
    viewtest::settle(loop);
    pick(MemberTypeCopy::dentalResident);
    pick(MemberTypeCopy::faculty);
    EXPECT_EQ(sheet->state().access(), "member") << "the administrator's choice stands";
    EXPECT_TRUE(shows("With Member access this faculty member cannot grade this course. They are never treated as a "
                      "student."));
    viewtest::screenshotIfAsked(*window, "manual-invite-course-faculty-1440");
}

TEST_F(ManualMemberInviteTest, AnUnmailedInvitationSaysSoAndKeepsItsLink) {
    start({{"invite-email", "unsent"}});
    pick(MemberTypeCopy::dentalStaff);
    type(sheet->email().entry(), "unmailed@harbor.test");
    sheet->sendButton().clicked();
    ASSERT_TRUE(waitFor([&] { return sheet->successShown(); }));
    EXPECT_FALSE(sheet->success()->emailed);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), "Invite created, but the email did not go out");
    EXPECT_TRUE(shows("Invite created for unmailed@harbor.test, but the email did not go out. Text or copy the link, "
                      "or use Resend."));
    EXPECT_TRUE(shows("Copy invite link"));
    shoot("manual-invite-unmailed");
}

TEST_F(ManualMemberInviteTest, AnInvitationAlreadyOpenReadsAsNotEmailed) {
    start();
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            window.reset();
            ManualInviteInputs inputs;
            inputs.spaceId = spaceId;
            inputs.spaceName = "Harbor Family Dental";
            sheet = Gtk::make_managed<ManualMemberInviteSheet>(*container, inputs, [this] { ++closed; });
            auto hosted = viewtest::hostedWindow(*container, *sheet, 1000, 900);
            window = std::move(hosted.window);
            viewtest::settle(loop);
        }
        pick(MemberTypeCopy::dentalStaff);
        type(sheet->email().entry(), "twice@harbor.test");
        sheet->sendButton().clicked();
        ASSERT_TRUE(waitFor([&] { return sheet->successShown() || (!sheet->sending() && posts() == round + 1); }));
    }
    EXPECT_EQ(posts(), 2);
    ASSERT_TRUE(sheet->successShown()) << "the invitation there already still has its link";
    EXPECT_FALSE(sheet->success()->emailed);
    EXPECT_TRUE(shows("Invite created for twice@harbor.test, but the email did not go out. Text or copy the link, or "
                      "use Resend."));
}

TEST_F(ManualMemberInviteTest, AnUnavailableLookupSaysSoAndOpensTheNames) {
    start();
    pick(MemberTypeCopy::dentist);
    ASSERT_FALSE(sheet->firstName().is_visible());
    backend.server->faults().failNext("GET", "/public/npi/:npi", 404, 1);
    type(sheet->npi().entry(), "1334455668");
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(waitFor([&] { return sheet->state().lookupMessage().has_value(); }));
    EXPECT_EQ(sheet->npi().help().get_text(), "Lookup unavailable");
    EXPECT_TRUE(sheet->firstName().is_visible()) << "the names are typed by hand now";
    EXPECT_TRUE(sheet->lastName().is_visible());
    EXPECT_FALSE(sheet->enterNameManually().is_visible());
    EXPECT_EQ(sheet->firstName().entry().get_text(), "");
    EXPECT_TRUE(shows("Enter their email to continue."));
    shoot("manual-invite-lookup-unavailable");
}

TEST_F(ManualMemberInviteTest, ABadPhoneOnSendComesToATenthOfTheView) {
    start({}, false, 420);
    pick(MemberTypeCopy::dentalStaff);
    type(sheet->email().entry(), "front.desk@harbor.test");
    type(sheet->phone().entry(), "555-01");
    Glib::RefPtr<Gtk::Adjustment> scroll = sheet->scroller().get_vadjustment();
    ASSERT_TRUE(waitFor([&] { return scroll->get_upper() > scroll->get_page_size() * 1.5; }))
        << "the form is taller than the view";
    ASSERT_EQ(scroll->get_value(), 0.0);
    sheet->sendButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(posts(), 0);
    EXPECT_TRUE(shows("Enter a 10-digit US number, or start with + and the country code"));
    // It starts once the error lines are laid out, and runs on the loop's clock.
    ASSERT_TRUE(waitFor([&] {
        loop.advance(std::chrono::milliseconds(20));
        return scroll->get_value() > 0;
    }));
    const double started = scroll->get_value();
    loop.advance(std::chrono::milliseconds(250));
    viewtest::settle(loop);
    EXPECT_LT(started, scroll->get_value()) << "it moves there over a fifth of a second";
    int x = 0, y = 0;
    ASSERT_TRUE(sheet->phone().translate_coordinates(sheet->scroller(), 0, 0, x, y));
    EXPECT_NEAR(y, 0.1 * scroll->get_page_size(), 1.5) << "the phone's top rests a tenth down the view";
    shoot("manual-invite-phone-scrolled");
}

TEST_F(ManualMemberInviteTest, TheFacultyTitleChipsKeepTheirOwnWidth) {
    start({}, true);
    pick(MemberTypeCopy::faculty);
    for (int width : {1440, 900}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        viewtest::settle(loop);
        for (InviteFacultyTitle title : InviteFacultyTitle::values()) {
            Gtk::Button* chip = nullptr;
            for (Gtk::Widget* w :
                 viewtest::findAll(window.get(), "manualMemberInvite.titleChip." + std::string(title.name())))
                chip = dynamic_cast<Gtk::Button*>(w);
            ASSERT_NE(chip, nullptr) << title.name();
            int minimum = 0, natural = 0;
            chip->get_preferred_width(minimum, natural);
            EXPECT_LE(chip->get_allocated_width(), natural + 1) << title.name() << " is stretched";
        }
        viewtest::screenshotIfAsked(*window, "manual-invite-faculty-titles-" + std::to_string(width));
    }
}

}  // namespace

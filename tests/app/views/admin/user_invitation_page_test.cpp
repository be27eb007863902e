// The administrators' invite page in a real window against the local backend
// in this process, signed in as alex-morgan, timers on the test loop's clock:
// when the registry is asked, what a found record fills and locks, the check
// for an invitation already open, the bodies Send puts on the wire for a
// platform and a space invitation, refusals, and the form after each.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <mutex>
#include <thread>

#include "app/config/root/root_providers.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/repositories/npi/npi_repository.h"
#include "app/views/admin/views/user_invitation_page.h"
#include "app/views/admin/widgets/admin_invite_space_picker.h"
#include "app/views/admin/widgets/invite_identity_section.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "devserver/server/demo_seed.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/ui/counted_text.h"
#include "tests/platform/prefs/memory_preferences.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

constexpr const char* kAdminEmail = "alex.morgan@quorvane.test";
// Teresa Wong, "D.M.D.", who has no account.
constexpr const char* kDentistNpi = "1334455668";

struct Sent {
    std::string method, path, body;
};

// A registry whose answers the test gives, one promise per lookup.
class HeldNpiRepository : public NpiRepository {
public:
    explicit HeldNpiRepository(platform::TestEventLoop& loop) : loop_(loop) {}
    platform::Future<std::optional<NpiLookupResult>> lookupNpi(std::string npi) override {
        asked.push_back(npi);
        promises.emplace_back(loop_);
        return promises.back().future();
    }
    std::vector<std::string> asked;
    std::vector<platform::Promise<std::optional<NpiLookupResult>>> promises;

private:
    platform::TestEventLoop& loop_;
};

class UserInvitationPageTest : public ::testing::Test {
protected:
    void start(std::vector<platform::ProviderOverride> extra = {}, bool withApplicationId = true) {
        uitest::ensureGtk();
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.bodyTap = [this](const std::string& method, const std::string& path, const std::string& body) {
            std::lock_guard lock(mutex);
            sent.push_back({method, path, body});
        };
        backend.start(loop, options, kAdminEmail);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        o.overrides.push_back(isQuorvaneAdminProvider.overrideWithValue(true));
        auto prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
        prefs->set(kAuthenticatedUserId, devserver::demoMemberId("alex-morgan")).ignore();
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        o.overrides.push_back(quorvaneApplicationIdProvider.overrideWithValue(
            withApplicationId ? std::optional<std::string>("quorvane-desktop") : std::nullopt));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        page = Gtk::make_managed<UserInvitationPage>(*container);
        auto hosted = viewtest::hostedWindow(*container, *page, 1440, 900);
        window = std::move(hosted.window);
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
    AdminInviteUserForm& form() { return page->form(); }
    InviteIdentitySection& identity() { return form().identity(); }
    int requests(const std::string& method, const std::string& prefix) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const Sent& s : sent)
            if (s.method == method && s.path.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::optional<nlohmann::json> lastBody(const std::string& method, const std::string& prefix) {
        std::lock_guard lock(mutex);
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->method == method && it->path.rfind(prefix, 0) == 0) return nlohmann::json::parse(it->body);
        return std::nullopt;
    }
    int lookups() { return requests("GET", "/public/npi/"); }
    void type(Gtk::Entry& entry, const std::string& text) {
        entry.set_text(text);
        viewtest::settle(loop);
    }
    std::string banners() {
        return "error: " + form().errorBanner().value_or("none") + "; result: " + form().resultBanner().value_or("none");
    }
    bool shows(const std::string& text) { return viewtest::showsText(window.get(), text); }
    void send() {
        form().sendButton().clicked();
        viewtest::settle(loop);
    }
    bool sendFinished() {
        return waitFor([&] { return !form().submitting(); });
    }
    // Types the seeded dentist's NPI and waits for the record.
    void findDentist() {
        type(identity().npi().entry(), kDentistNpi);
        loop.advance(std::chrono::milliseconds(350));
        ASSERT_TRUE(waitFor([&] { return identity().record().has_value(); }));
    }
    void chooseSpaceNamed(const std::string& query, const std::string& spaceId) {
        AdminInviteSpacePicker& picker = form().spacePicker();
        picker.searchField().grab_focus();
        type(picker.searchField(), query);
        const std::string key = "adminInvite.spaceOption." + spaceId;
        ASSERT_TRUE(waitFor([&] { return !viewtest::findAll(window.get(), key).empty(); })) << key;
        dynamic_cast<Gtk::Button*>(viewtest::findAll(window.get(), key).front())->clicked();
        viewtest::settle(loop);
        ASSERT_TRUE(form().space().has_value());
    }
    void pressKey(const std::string& key) {
        auto found = viewtest::findAll(window.get(), key);
        ASSERT_FALSE(found.empty()) << key;
        auto* button = dynamic_cast<Gtk::Button*>(found.front());
        ASSERT_NE(button, nullptr) << key;
        button->clicked();
        viewtest::settle(loop);
    }

    platform::TestEventLoop loop;
    std::mutex mutex;
    std::vector<Sent> sent;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    UserInvitationPage* page = nullptr;
};

TEST_F(UserInvitationPageTest, TenValidDigitsLookUpOnce350msAfterTheLastKeyAndAWrongCheckDigitOnlyByHand) {
    start();
    Gtk::Entry& npi = identity().npi().entry();
    EXPECT_TRUE(shows("Type the 10-digit NPI and we'll fill in their name from the registry."));
    type(npi, "133445566");
    loop.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(lookups(), 0) << "nine digits";
    EXPECT_FALSE(identity().npi().lookUpButton().get_sensitive());
    type(npi, kDentistNpi);
    loop.advance(std::chrono::milliseconds(349));
    EXPECT_EQ(lookups(), 0) << "still quiet";
    loop.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return identity().record().has_value(); }));
    EXPECT_EQ(lookups(), 1);
    EXPECT_TRUE(shows("Found: Teresa Wong"));

    // The last digit wrong: no lookup of its own, but "Look up" runs one.
    type(npi, "1334455669");
    loop.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(lookups(), 1);
    EXPECT_FALSE(identity().record().has_value());
    ASSERT_TRUE(identity().npi().lookUpButton().get_sensitive());
    identity().npi().lookUpButton().clicked();
    ASSERT_TRUE(waitFor([&] { return !identity().checking() && lookups() == 2; }));
    EXPECT_TRUE(shows("No individual provider found for this NPI. Enter their details by hand."));
    EXPECT_TRUE(identity().showNameFields());
    identity().npi().lookUpButton().grab_focus();
    EXPECT_EQ(window->get_focus(), &identity().npi().lookUpButton()) << "reachable by keyboard";
}

TEST_F(UserInvitationPageTest, AFoundRecordLocksTheNamesFillsTheRestAndMakesAnUntouchedUserADentist) {
    start();
    EXPECT_EQ(form().platformRole(), UserRole::user);
    findDentist();
    NpiLockedNameField* first = identity().firstName();
    NpiLockedNameField* last = identity().lastName();
    ASSERT_TRUE(first && last);
    EXPECT_TRUE(first->locked());
    EXPECT_TRUE(last->locked());
    EXPECT_EQ(first->entry().get_text(), "Teresa");
    EXPECT_EQ(last->entry().get_text(), "Wong");
    EXPECT_FALSE(first->entry().get_editable());
    EXPECT_EQ(identity().preferredName().entry().get_text(), "Teresa");
    EXPECT_FALSE(identity().position().entry().get_text().empty());
    EXPECT_FALSE(identity().phone().entry().get_text().empty());
    EXPECT_TRUE(identity().phoneFromRegistry());
    EXPECT_TRUE(identity().licensedDentist()) << "D.M.D. with dots";
    EXPECT_EQ(form().platformRole(), UserRole::dentist);
    EXPECT_EQ(form().roleDropDown().get_active_id(), "dentist");
    EXPECT_TRUE(viewtest::onlyOne(window.get(), "adminInvite.npiMatch"));
    viewtest::screenshotIfAsked(*window, "admin-invite-found-1440");
    window->resize(900, 900);
    viewtest::settle(loop);
    viewtest::screenshotIfAsked(*window, "admin-invite-found-900");

    // One digit changed: the names unlock but keep their text; the match goes.
    type(identity().npi().entry(), "1334455667");
    EXPECT_FALSE(identity().firstName()->locked());
    EXPECT_EQ(identity().firstName()->entry().get_text(), "Teresa");
    EXPECT_TRUE(viewtest::findAll(window.get(), "adminInvite.npiMatch").empty());
    EXPECT_FALSE(shows("Found: Teresa Wong"));
}

TEST_F(UserInvitationPageTest, AStudentPickedByHandStaysAfterADentalRecordAndSoDoesLicensure) {
    start();
    form().roleDropDown().set_active_id("student");
    viewtest::settle(loop);
    identity().licensure().toggle().set_active(false);
    identity().licensure().toggle().set_active(true);
    identity().licensure().toggle().set_active(false);
    viewtest::settle(loop);
    EXPECT_TRUE(identity().licensureSetByHand());
    findDentist();
    EXPECT_EQ(form().platformRole(), UserRole::student);
    EXPECT_FALSE(identity().licensedDentist()) << "the administrator's switch stands";
}

TEST_F(UserInvitationPageTest, ADigitDeletedDuringALookupDropsItsAnswer) {
    auto held = std::make_shared<HeldNpiRepository>(loop);
    start({npiRepositoryProvider.overrideWithValue(std::shared_ptr<NpiRepository>(held))});
    Gtk::Entry& npi = identity().npi().entry();
    type(npi, kDentistNpi);
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_EQ(held->asked.size(), 1u);
    EXPECT_TRUE(identity().checking());
    EXPECT_TRUE(shows("Checking the registry…"));
    type(npi, "133445566");
    NpiProviderInfo record;
    record.npi = kDentistNpi;
    record.firstName = "TERESA";
    record.lastName = "WONG";
    held->promises[0].setValue(NpiLookupResult{NpiLookupStatus::found, record});
    viewtest::settle(loop);
    EXPECT_FALSE(identity().checking());
    EXPECT_FALSE(identity().record().has_value());
    EXPECT_TRUE(identity().firstName()->entry().get_text().empty());
    // Ten digits again: "Look up" is back, and a fresh answer is applied.
    type(npi, kDentistNpi);
    EXPECT_TRUE(identity().npi().lookUpButton().get_visible());
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_EQ(held->asked.size(), 2u);
    held->promises[1].setValue(NpiLookupResult{NpiLookupStatus::found, record});
    viewtest::settle(loop);
    EXPECT_EQ(identity().firstName()->entry().get_text(), "Teresa") << "all capitals, title-cased";
    EXPECT_EQ(identity().preferredName().entry().get_text(), "Teresa");
}

TEST_F(UserInvitationPageTest, AnUnavailableRegistryOpensTheNamesWithItsSentence) {
    auto held = std::make_shared<HeldNpiRepository>(loop);
    start({npiRepositoryProvider.overrideWithValue(std::shared_ptr<NpiRepository>(held))});
    identity().licensure().toggle().set_active(true);
    viewtest::settle(loop);
    EXPECT_FALSE(identity().showNameFields()) << "a licensed dentist starts from the NPI";
    EXPECT_TRUE(identity().enterNameManually().get_visible());
    type(identity().npi().entry(), kDentistNpi);
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_EQ(held->asked.size(), 1u);
    held->promises[0].setValue(std::nullopt);
    viewtest::settle(loop);
    EXPECT_TRUE(shows("Registry lookup unavailable. Enter their details by hand."));
    EXPECT_TRUE(identity().showNameFields());
    EXPECT_FALSE(identity().enterNameManually().get_visible());
}

TEST_F(UserInvitationPageTest, TheEmailCheckWarnsOfAnInvitationSentYesterday500msAfterTyping) {
    start();
    // The loop's wall clock began before the backend seeded "a day ago".
    loop.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now()));
    type(identity().email().entry(), "jordan.lee@example.test");
    loop.advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(identity().emailChecking());
    loop.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return !identity().emailChecking() && identity().existingInvite().has_value(); }))
        << requests("GET", "/admin/invites");
    EXPECT_TRUE(shows("An invitation was already sent yesterday. Resend it from the Invites list rather than sending "
                      "a second one."))
        << [&] {
               std::vector<std::string> texts;
               viewtest::shownTexts(window.get(), texts);
               std::string out;
               for (auto& t : texts) out += t + " | ";
               return out;
           }();
    // Another address drops the warning at once.
    type(identity().email().entry(), "someone.new@example.test");
    EXPECT_FALSE(identity().existingInvite().has_value());
    EXPECT_FALSE(shows("An invitation was already sent yesterday. Resend it from the Invites list rather than "
                       "sending a second one."));
}

TEST_F(UserInvitationPageTest, APlatformInvitationWithOnlyAnEmailCarriesFiveKeysAndTheFormResets) {
    start();
    form().roleDropDown().set_active_id("admin");
    viewtest::settle(loop);
    type(identity().email().entry(), "new.person@example.test");
    send();
    ASSERT_TRUE(sendFinished());
    const auto body = lastBody("POST", "/admin/invites");
    ASSERT_TRUE(body) << banners();
    std::vector<std::string> keys;
    for (auto it = body->begin(); it != body->end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"contextId", "contextType", "email", "invitingUser", "role"}));
    EXPECT_EQ((*body)["role"], "admin");
    EXPECT_EQ((*body)["contextId"], "quorvane-desktop");
    ASSERT_TRUE(form().resultBanner());
    EXPECT_EQ(*form().resultBanner(),
              "Invitation sent to new.person@example.test. They'll fill in their details when they accept.");
    EXPECT_TRUE(shows(*form().resultBanner()));
    EXPECT_EQ(form().platformRole(), UserRole::user);
    EXPECT_EQ(form().roleDropDown().get_active_id(), "user");
    EXPECT_TRUE(identity().email().entry().get_text().empty());
    EXPECT_FALSE(form().errorBanner());
}

TEST_F(UserInvitationPageTest, ARefusedMessageShowsOnItsFieldWithoutABannerAndTypingClearsIt) {
    start();
    type(identity().email().entry(), "another.person@example.test");
    form().setPersonalMessage("About your patient from Tuesday");
    send();
    ASSERT_TRUE(sendFinished());
    ASSERT_TRUE(form().messageError());
    EXPECT_TRUE(shows(*form().messageError()));
    EXPECT_FALSE(form().errorBanner());
    EXPECT_FALSE(form().resultBanner());
    EXPECT_EQ(identity().email().entry().get_text(), "another.person@example.test") << "values kept";
    EXPECT_TRUE(form().sendButton().get_sensitive());
    form().setPersonalMessage("Welcome aboard");
    viewtest::settle(loop);
    EXPECT_FALSE(form().messageError());
}

TEST_F(UserInvitationPageTest, WithoutAnApplicationIdNothingIsSent) {
    start({}, false);
    type(identity().email().entry(), "third.person@example.test");
    send();
    ASSERT_TRUE(sendFinished());
    EXPECT_EQ(requests("POST", "/admin/invites"), 0);
    ASSERT_TRUE(form().errorBanner());
    EXPECT_NE(form().errorBanner()->find("missing its Quorvane application id"), std::string::npos);
}

TEST_F(UserInvitationPageTest, SendAlwaysChecksTheEmailAndOpensTheHiddenNamesToShowItsError) {
    start();
    identity().licensure().toggle().set_active(true);
    viewtest::settle(loop);
    type(identity().npi().entry(), "1334455669");  // no lookup: a wrong check digit
    ASSERT_FALSE(identity().showNameFields());
    send();
    EXPECT_EQ(requests("POST", "/admin/invites"), 0) << "no invitation without an address";
    EXPECT_TRUE(identity().showNameFields());
    EXPECT_TRUE(identity().email().error().get_visible());
    EXPECT_EQ(identity().email().error().get_text(), "Please enter your email");
    EXPECT_EQ(identity().npi().error().get_text(), "That NPI doesn't look right. Check the digits.");
}

TEST_F(UserInvitationPageTest, AFacultyInvitationIntoMichiganCarriesTheSchoolAndTheDefaultNote) {
    start();
    const std::string spaceId = devserver::demoId("space", "umich-dentistry");
    findDentist();
    ASSERT_TRUE(form().facultyCheck().is_visible());
    form().facultyCheck().set_active(true);
    viewtest::settle(loop);
    ASSERT_NE(form().facultySchoolSelector(), nullptr);
    EXPECT_TRUE(form().facultySchoolSelector()->is_visible());
    chooseSpaceNamed("Michigan", spaceId);
    EXPECT_TRUE(form().platformRole() == UserRole::dentist);
    EXPECT_FALSE(form().facultyCheck().is_visible()) << "no platform faculty with a space";
    EXPECT_FALSE(form().facultyCheck().get_active());
    EXPECT_EQ(form().facultySchoolSelector(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !form().allowedDomains().empty(); }));
    EXPECT_TRUE(shows("This space normally accepts @umich.edu addresses."));
    // Send without a role in the space.
    type(identity().email().entry(), "teresa.wong@umich.edu");
    send();
    ASSERT_TRUE(form().errorBanner());
    EXPECT_EQ(*form().errorBanner(), "Pick the role they'll have on " + form().space()->name + ".");
    EXPECT_EQ(requests("POST", "/spaces/"), 0);

    pressKey("adminInvite.spaceRoleChip.faculty");
    ASSERT_EQ(form().memberType(), std::optional<MemberTypeCopy>(MemberTypeCopy::faculty));
    ASSERT_TRUE(waitFor([&] { return !form().awaitingSchool(); }));
    pressKey("adminInvite.titleChip.associateDean");
    identity().facultyBlock().department().entry().set_text("Endodontics");
    viewtest::settle(loop);
    viewtest::screenshotIfAsked(*window, "admin-invite-space-1440");
    send();
    ASSERT_TRUE(sendFinished());
    const auto body = lastBody("POST", "/spaces/" + spaceId + "/invites");
    ASSERT_TRUE(body) << (form().errorBanner() ? *form().errorBanner() : "");
    EXPECT_EQ((*body)["email"], "teresa.wong@umich.edu");
    EXPECT_EQ((*body)["roleOnAccept"], "member");
    EXPECT_EQ((*body)["npiPrefill"], kDentistNpi);
    EXPECT_EQ((*body)["inviterMessage"],
              std::string(defaultInviteNote(std::string("Teresa"), MemberTypeCopy::faculty, form().space()
                                                                                                   ? form().space()->name
                                                                                                   : "University of Michigan School of Dentistry")));
    const auto& metadata = (*body)["metadata"];
    EXPECT_EQ(metadata["memberType"], "faculty");
    EXPECT_EQ(metadata["facultyTitle"], "Associate Dean");
    EXPECT_EQ(metadata["facultyDepartment"], "Endodontics");
    EXPECT_EQ(metadata["facultyMember"], true);
    EXPECT_EQ(metadata["facultyDentalSchool"]["id"], "umich-sod");
    EXPECT_EQ(metadata["facultyDentalSchool"]["name"], "University of Michigan School of Dentistry");
    EXPECT_EQ(metadata["credential"], "D.M.D.");
    ASSERT_TRUE(form().resultBanner()) << (form().errorBanner() ? *form().errorBanner() : "");
    EXPECT_NE(form().resultBanner()->find("Invitation sent to teresa.wong@umich.edu."), std::string::npos);
    EXPECT_FALSE(form().space().has_value()) << "the form resets";
}

TEST_F(UserInvitationPageTest, AnInvitationAlreadyOpenInTheSpaceReadsAsPendingAndKeepsTheValues) {
    start();
    const std::string spaceId = devserver::demoId("space", "umich-dentistry");
    for (int round = 0; round < 2; ++round) {
        chooseSpaceNamed("Michigan", spaceId);
        pressKey("adminInvite.spaceRoleChip.dental_staff");
        type(identity().email().entry(), "front.desk@umich.edu");
        send();
        ASSERT_TRUE(sendFinished());
    }
    EXPECT_EQ(requests("POST", "/spaces/" + spaceId + "/invites"), 2);
    ASSERT_TRUE(form().errorBanner());
    EXPECT_EQ(*form().errorBanner(),
              "An invitation is already pending for this address. Resend it from the Invites list, or use a different "
              "address.");
    EXPECT_FALSE(form().resultBanner());
    EXPECT_TRUE(form().space().has_value()) << "nothing was made: the form keeps its values";
    EXPECT_EQ(identity().email().entry().get_text(), "front.desk@umich.edu");
}

TEST_F(UserInvitationPageTest, ATransportFailureKeepsThePlainSentenceEvenOffTheSpacesDomains) {
    start();
    const std::string spaceId = devserver::demoId("space", "umich-dentistry");
    chooseSpaceNamed("Michigan", spaceId);
    ASSERT_TRUE(waitFor([&] { return !form().allowedDomains().empty(); }));
    pressKey("adminInvite.spaceRoleChip.dental_staff");
    type(identity().email().entry(), "someone@gmail.com");
    EXPECT_TRUE(shows("This space accepts @umich.edu addresses."));
    backend.server->stop();
    send();
    ASSERT_TRUE(sendFinished());
    ASSERT_TRUE(form().errorBanner());
    EXPECT_EQ(*form().errorBanner(), "The invitation was not sent. Please try again.");
}

TEST_F(UserInvitationPageTest, TheHelpDialogOpensAndCloses) {
    start();
    page->helpButton().clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(waitFor([&] { return !viewtest::findAll(window.get(), "admin-invite-help").empty(); }));
    EXPECT_TRUE(shows("How User Invitations Work"));
    pressKey("adminInvite.helpClose");
    EXPECT_TRUE(viewtest::findAll(window.get(), "admin-invite-help").empty());
}

}  // namespace

// The listing editor: its rules and its request body as tables, and the
// page in a real window against the local backend: posting alone and for a
// space, each rule's message under its field, the attestation that sends
// nothing while unticked, a refusal that keeps what was typed, editing, and
// who may edit.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <mutex>

#include "app/api/vexo_instance.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/job_editor_page.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/shared/page_bar.h"
#include "devserver/areas/jobs/job_board.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/jobs/jobs_view_waits.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using State = JobEditorForm::_JobEditorFormState;

// ---- tables ---------------------------------------------------------------

std::vector<std::string> keysOf(const Json& body) {
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    return keys;
}

// A form whose every rule holds.
State passing(State s) {
    s._practice = "Okafor Family Dentistry";
    s._city = " Columbus ";
    s.stateCode = "OH";
    s._description = "Four days a week, a friendly team and a new building.";
    s.attested = true;
    return s;
}

JobListing listingOf(Json json) {
    json["id"] = "j1";
    return JobListing::fromJson(json);
}

TEST(JobEditorBody, KeysComeInTheTablesOrderWithTheirConditionsAndNulls) {
    const std::vector<std::string> shared{"title", "role", "specialty", "workplace", "city", "state", "employmentType",
                                          "compensationMin", "compensationMax", "compensationPeriod", "description",
                                          "applyMethod", "applyUrl", "noPhiAttested"};
    auto with = [&](std::vector<std::string> extra, bool practice) {
        std::vector<std::string> keys = shared;
        if (practice) keys.insert(keys.begin() + 1, "practiceName");
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    struct Row {
        const char* what;
        State state;
        std::vector<std::string> keys;
    };
    const JobListing spaceListing = listingOf(Json{{"spaceId", "s1"}, {"spaceName", "Harbor"}, {"title", "Hygienist"}});
    const JobListing soloListing = listingOf(Json{{"practiceName", "Reyes Dental"}});
    const Row rows[] = {
        {"creating alone", passing(State::initState(std::nullopt, std::nullopt, std::nullopt)),
         with({"expiresInDays"}, true)},
        {"creating for a named space", passing(State::initState(std::nullopt, "s1", "Harbor")),
         with({"expiresInDays", "spaceId"}, false)},
        {"creating for a space without a name", passing(State::initState(std::nullopt, "s1", std::nullopt)),
         with({"expiresInDays", "spaceId"}, false)},
        {"an empty space id is no space", passing(State::initState(std::nullopt, "", std::nullopt)),
         with({"expiresInDays"}, true)},
        {"editing a space's listing", passing(State::initState(spaceListing, std::nullopt, std::nullopt)),
         with({}, false)},
        {"editing a solo listing", passing(State::initState(soloListing, std::nullopt, std::nullopt)), with({}, true)},
        {"editing ignores a space passed in", passing(State::initState(soloListing, "s1", "Harbor")), with({}, true)},
    };
    for (const Row& r : rows) EXPECT_EQ(keysOf(r.state._body()), r.keys) << r.what;

    State s = passing(State::initState(std::nullopt, "s1", "Harbor"));
    s.expiry = 60;
    const Json body = s._body();
    EXPECT_EQ(body["title"], nullptr);
    EXPECT_EQ(body["role"], "associate");
    EXPECT_EQ(body["specialty"], nullptr);
    EXPECT_EQ(body["workplace"], "in_person");
    EXPECT_EQ(body["city"], "Columbus");
    EXPECT_EQ(body["state"], "OH");
    EXPECT_EQ(body["employmentType"], "full_time");
    EXPECT_EQ(body["compensationMin"], nullptr);
    EXPECT_EQ(body["compensationMax"], nullptr);
    EXPECT_EQ(body["compensationPeriod"], nullptr) << "no amounts, no period";
    EXPECT_EQ(body["description"], "Four days a week, a friendly team and a new building.");
    EXPECT_EQ(body["applyMethod"], "in_app");
    EXPECT_EQ(body["applyUrl"], nullptr);
    EXPECT_EQ(body["noPhiAttested"], true);
    EXPECT_EQ(body["expiresInDays"], 60);
    EXPECT_EQ(body["spaceId"], "s1");
}

TEST(JobEditorBody, ChoicesTravelAsWireValuesAndAmountsAsWholeNumbers) {
    State s = passing(State::initState(std::nullopt, std::nullopt, std::nullopt));
    s._title = "  Associate dentist ";
    s._practice = "   ";
    s._role = JobRole::frontDesk;
    s.specialty = JobPosition::generalDentist;
    s._workplace = JobWorkplace::remote;
    s._city = "";
    s.stateCode.reset();
    s._employment = JobEmploymentType::perDiem;
    s._payMax = "1,200";
    s._period = JobPayPeriod::day;
    s._apply = JobApplyMethod::external;
    s._applyUrl = "  https://harbor.example/careers ";
    const Json body = s._body();
    EXPECT_EQ(body["title"], "Associate dentist");
    EXPECT_EQ(body["practiceName"], nullptr) << "blank";
    EXPECT_EQ(body["role"], "front_desk");
    EXPECT_EQ(body["specialty"], "generalDentist");
    EXPECT_EQ(body["workplace"], "remote");
    EXPECT_EQ(body["city"], nullptr) << "sent for remote work too";
    EXPECT_EQ(body["state"], nullptr);
    EXPECT_EQ(body["employmentType"], "per_diem");
    EXPECT_EQ(body["compensationMin"], nullptr);
    EXPECT_EQ(body["compensationMax"], 1200);
    EXPECT_EQ(body["compensationPeriod"], "day") << "only To given still sends the period";
    EXPECT_EQ(body["applyMethod"], "external");
    EXPECT_EQ(body["applyUrl"], "https://harbor.example/careers");
    // Back to in app: the link stays in its field but is not sent.
    s._apply = JobApplyMethod::inApp;
    EXPECT_EQ(s._body()["applyUrl"], nullptr);
    EXPECT_EQ(s._body()["applyMethod"], "in_app");
}

TEST(JobEditorBody, AnAmountIsAWholeNumberOrNothing) {
    const std::pair<const char*, std::optional<std::int64_t>> rows[] = {
        {"120000", 120000},
        {"120,000", 120000},
        {" 45 ", 45},
        {"0", 0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {",", std::nullopt},
        {"12.5", std::nullopt},
        {"12a", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : rows) EXPECT_EQ(State::amountOf(text), value) << text;
}

TEST(JobEditorRules, EachRuleNamesItsFieldOnlyWhenItFails) {
    using Problems = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char* what;
        std::function<void(State&)> change;
        Problems problems;
    };
    const std::string nineteen = "Nineteen characters";
    ASSERT_EQ(nineteen.size(), 19u);
    const Row rows[] = {
        {"all hold", [](State&) {}, {}},
        {"a blank practice", [](State& s) { s._practice = "  "; }, {{"job-practice-name", "Add your practice name"}}},
        {"no city", [](State& s) { s._city = " "; }, {{"job-city", "Add a city"}}},
        {"no state", [](State& s) { s.stateCode.reset(); }, {{"job-state", "Pick a state"}}},
        {"remote needs neither city nor state",
         [](State& s) {
             s._workplace = JobWorkplace::remote;
             s._city = "";
             s.stateCode.reset();
         },
         {}},
        {"hybrid needs both",
         [](State& s) {
             s._workplace = JobWorkplace::hybrid;
             s._city = "";
             s.stateCode.reset();
         },
         {{"job-city", "Add a city"}, {"job-state", "Pick a state"}}},
        {"From 100 and To 90",
         [](State& s) {
             s._payMin = "100";
             s._payMax = "90";
         },
         {{"job-pay-max", "Must be at least the \"from\" amount"}}},
        {"From 100 and To 100",
         [](State& s) {
             s._payMin = "100";
             s._payMax = "100";
         },
         {}},
        {"only To", [](State& s) { s._payMax = "90"; }, {}},
        {"19 characters", [&](State& s) { s._description = "  " + nineteen + "  "; },
         {{"job-description", "Add at least a couple of sentences"}}},
        {"20 characters", [&](State& s) { s._description = nineteen + "."; }, {}},
        {"20 characters, not bytes", [](State& s) { s._description = "Caf\u00e9 caf\u00e9 caf\u00e9 caf\u00e9s"; }, {}},
        {"an external link without a scheme",
         [](State& s) {
             s._apply = JobApplyMethod::external;
             s._applyUrl = "harbor.example/careers";
         },
         {{"job-apply-url", "Add a full web link starting with https://"}}},
        {"https:// alone",
         [](State& s) {
             s._apply = JobApplyMethod::external;
             s._applyUrl = "https://";
         },
         {{"job-apply-url", "Add a full web link starting with https://"}}},
        {"another scheme",
         [](State& s) {
             s._apply = JobApplyMethod::external;
             s._applyUrl = "ftp://harbor.example/jobs";
         },
         {{"job-apply-url", "Add a full web link starting with https://"}}},
        {"an http link with a host",
         [](State& s) {
             s._apply = JobApplyMethod::external;
             s._applyUrl = " http://harbor.example/jobs ";
         },
         {}},
        {"a link typed, then in app", [](State& s) { s._applyUrl = "not a link"; }, {}},
    };
    for (const Row& r : rows) {
        State s = passing(State::initState(std::nullopt, std::nullopt, std::nullopt));
        r.change(s);
        EXPECT_EQ(s.problems(), r.problems) << r.what;
    }
    // A space's listing has no practice to name.
    State space = passing(State::initState(std::nullopt, "s1", "Harbor"));
    space._practice.clear();
    EXPECT_TRUE(space.problems().empty());
}

TEST(JobEditorState, EditingPrefillsThePlainDigitsAndAYearWithoutAPeriod) {
    const JobListing l = listingOf(Json{{"title", "Associate"},
                                        {"practiceName", "Reyes Dental"},
                                        {"city", "Portland"},
                                        {"state", "OR"},
                                        {"compensationMin", 160000},
                                        {"compensationMax", 1200000},
                                        {"description", "A long enough description of the role."},
                                        {"role", "specialist"},
                                        {"specialty", "orthodontist"},
                                        {"workplace", "hybrid"},
                                        {"employmentType", "contract"},
                                        {"applyMethod", "external"},
                                        {"applyUrl", "https://reyes.example"}});
    const State s = State::initState(l, std::nullopt, std::nullopt);
    EXPECT_TRUE(s._isEdit());
    EXPECT_TRUE(s._isSolo());
    EXPECT_EQ(s._title, "Associate");
    EXPECT_EQ(s._practice, "Reyes Dental");
    EXPECT_EQ(s._payMin, "160000");
    EXPECT_EQ(s._payMax, "1200000");
    EXPECT_EQ(s._period, JobPayPeriod::year);
    EXPECT_EQ(s._role, JobRole::specialist);
    EXPECT_EQ(s.specialty, JobPosition::orthodontist);
    EXPECT_EQ(s._workplace, JobWorkplace::hybrid);
    EXPECT_EQ(s.stateCode, "OR");
    EXPECT_EQ(s._employment, JobEmploymentType::contract);
    EXPECT_EQ(s._apply, JobApplyMethod::external);
    EXPECT_EQ(s._applyUrl, "https://reyes.example");
    EXPECT_FALSE(s.attested) << "every save asks again";
    const State fresh = State::initState(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(fresh.expiry, 30);
    EXPECT_EQ(fresh._period, JobPayPeriod::year);
    EXPECT_EQ(fresh._apply, JobApplyMethod::inApp);
    EXPECT_FALSE(fresh._isEdit());
}

// ---- against the local backend ---------------------------------------------

class JobEditorPageTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::ensureGtk(); }
    void TearDown() override {
        router.reset();
        window.reset();
        container.reset();
        viewtest::settle(loop, 2);
    }

    void start(const std::string& location, const std::string& email = "sam.okafor@quorvane.test",
               std::map<std::string, std::string> settings = {}, int width = 1440) {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (auto& [k, v] : settings) options.settings[k] = v;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
        backend.start(loop, std::move(options), email);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            jobsApiProvider.overrideWithValue(std::make_shared<JobsApi>(backend.api, nullptr, ChannelJobBoardGrpc{})));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig config;
        config.initialLocation = "/jobs";
        auto label = [](const char* what) {
            return [what](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                auto* l = Gtk::make_managed<Gtk::Label>(std::string(what) + " " + s.uri.toString());
                l->set_name("routed");
                return l;
            };
        };
        auto editor = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
            page = Gtk::make_managed<JobEditorPage>(*container, s.pathParameter("jobId"), s.queryParameter("spaceId"),
                                                    s.queryParameter("spaceName"));
            return page;
        };
        config.routes = {
            {.path = "/jobs",
             .name = "jobs",
             .builder = label("board"),
             .routes = {{.path = "new", .name = "jobs-new", .builder = editor},
                        {.path = ":jobId",
                         .name = "job-detail",
                         .builder = label("detail"),
                         .routes = {{.path = "edit", .name = "job-edit", .builder = editor}}}}},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), width, 900);
        window = std::move(hosted.window);
        viewtest::settle(loop);
        if (location.find("/edit") != std::string::npos) {
            router->push(location.substr(0, location.size() - 5)).ignore();
            viewtest::settle(loop);
        }
        router->push(location).ignore();
        ASSERT_TRUE(waitFor([&] { return page != nullptr; }));
    }
    template <class P>
    bool waitFor(P done) {
        return viewtest::jobsWaitFor(loop, std::move(done));
    }
    JobEditorForm* form() { return page ? page->form() : nullptr; }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 3);
        viewtest::screenshotIfAsked(*window, name);
    }
    bool formShown() { return page && page->shownState() == "form" && form(); }
    bool shows(const std::string& text) { return viewtest::showsText(window.get(), text); }
    void type(const std::string& key, const std::string& text) {
        InputField* f = form()->field(key);
        ASSERT_NE(f, nullptr) << key;
        if (f->multiline())
            f->textView()->get_buffer()->set_text(text);
        else
            f->entry().set_text(text);
        viewtest::settle(loop, 2);
    }
    // Typed at the end of a one-line field, as a keyboard or a paste does.
    void typeMore(const std::string& key, const std::string& text) {
        InputField* f = form()->field(key);
        ASSERT_NE(f, nullptr) << key;
        int at = f->entry().get_text_length();
        f->entry().insert_text(text, -1, at);
        viewtest::settle(loop, 2);
    }
    void choose(const std::string& key, int row) {
        auto* box = dynamic_cast<Gtk::ComboBoxText*>(form()->control(key));
        ASSERT_NE(box, nullptr) << key;
        box->set_active(row);
        viewtest::settle(loop, 2);
    }
    void attest(bool on) {
        auto* box = dynamic_cast<Gtk::CheckButton*>(form()->control("job-no-phi"));
        ASSERT_NE(box, nullptr);
        box->set_active(on);
        viewtest::settle(loop, 2);
    }
    void submit() {
        form()->submitButton()->clicked();
        viewtest::settle(loop, 2);
    }
    std::string errorText() {
        auto found = viewtest::findAll(window.get(), "job-editor-error");
        return found.empty() ? "" : dynamic_cast<Gtk::Label*>(found.front())->get_text();
    }
    int writes(const std::string& prefix) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    std::string routedText() {
        auto found = viewtest::findAll(window.get(), "routed");
        return found.empty() ? "" : dynamic_cast<Gtk::Label*>(found.back())->get_text();
    }
    // A solo listing that passes every rule, attestation left to the test.
    void fillSolo() {
        type("job-practice-name", "Okafor Family Dentistry");
        type("job-title", "Hygienist, three days");
        type("job-city", "Columbus");
        choose("job-state", 35);  // OH
        type("job-description", "Three days a week with a small, friendly team.");
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    JobEditorPage* page = nullptr;
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(JobEditorPageTest, PostingAloneMarksEachRuleUnderItsFieldThenLandsOnTheNewListing) {
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::create()));
    ASSERT_TRUE(formShown());
    EXPECT_EQ(page->bar()->title().get_text(), "Post a job");
    EXPECT_TRUE(shows("Posting for your own practice. To post for a practice space, use the button on its page."));
    EXPECT_FALSE(shows("Posting for Okafor"));
    for (const char* key : {"job-practice-name", "job-title", "job-role", "job-specialty", "job-workplace", "job-city",
                            "job-state", "job-employment", "job-pay-min", "job-pay-max", "job-pay-period",
                            "job-description", "job-apply-method", "job-expiry", "job-no-phi", "job-submit"})
        EXPECT_NE(form()->control(key), nullptr) << key;
    EXPECT_FALSE(form()->control("job-apply-url")->is_visible()) << "in app by default";
    EXPECT_TRUE(shows("Clinicians tap \"I'm interested\" and you get a notification with their profile."));
    shot("job_editor_new_1440");

    // Nothing is checked while typing; everything on submit.
    type("job-description", "Nineteen characters");
    EXPECT_EQ(form()->problemShown("job-description"), std::nullopt);
    submit();
    EXPECT_EQ(form()->problemShown("job-practice-name"), "Add your practice name");
    EXPECT_EQ(form()->problemShown("job-city"), "Add a city");
    EXPECT_EQ(form()->problemShown("job-state"), "Pick a state");
    EXPECT_EQ(form()->problemShown("job-description"), "Add at least a couple of sentences");
    EXPECT_TRUE(shows("Pick a state"));
    EXPECT_EQ(errorText(), "") << "the attestation is asked only once the fields hold";
    shot("job_editor_problems_1440");
    type("job-description", "Twenty characters ok");
    EXPECT_EQ(form()->problemShown("job-description"), "Add at least a couple of sentences")
        << "a message lives until the next submit";
    submit();
    EXPECT_EQ(form()->problemShown("job-description"), std::nullopt);

    fillSolo();
    attest(true);
    submit();
    ASSERT_TRUE(waitFor([&] { return routedText().rfind("detail /jobs/", 0) == 0; })) << routedText();
    EXPECT_EQ(writes("POST /jobs 201"), 1);
    // The new listing took the form's place: back reaches the board.
    router->pop();
    ASSERT_TRUE(waitFor([&] { return routedText() == "board /jobs"; })) << routedText();
    auto mine = platform::read(*container, jobsApiProvider)->myJobs();
    ASSERT_TRUE(testing_repositories::settleOn(loop, mine));
    const std::vector<JobListing>& listed = mine.get().data;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().practiceName, "Okafor Family Dentistry");
    EXPECT_EQ(listed.front().title, "Hygienist, three days");
    EXPECT_EQ(listed.front().state, "OH");
}

TEST_F(JobEditorPageTest, AnUntickedAttestationSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::create()));
    ASSERT_TRUE(formShown());
    fillSolo();
    submit();
    EXPECT_EQ(errorText(), "Confirm the listing contains no patient information.");
    EXPECT_TRUE(form()->submitButton()->get_sensitive());
    waitFor([&] { return false; });
    EXPECT_EQ(writes("POST /jobs"), 0);
    // Ticked, the next submit clears the text and sends once.
    attest(true);
    submit();
    EXPECT_EQ(errorText(), "");
    ASSERT_TRUE(waitFor([&] { return writes("POST /jobs") == 1; }));
}

TEST_F(JobEditorPageTest, PayAndLinkRulesShowUnderTheirFieldsAndPayTakesNineDigits) {
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::create()));
    ASSERT_TRUE(formShown());
    fillSolo();
    typeMore("job-pay-min", "1234567890123");
    EXPECT_EQ(form()->field("job-pay-min")->text(), "123456789") << "the wire type holds 32 bits";
    type("job-pay-min", "12");
    typeMore("job-pay-min", "a");
    typeMore("job-pay-min", ",5");
    EXPECT_EQ(form()->field("job-pay-min")->text(), "12") << "digits only";
    type("job-pay-min", "100");
    type("job-pay-max", "90");
    auto* apply = dynamic_cast<platform::SegmentedControl*>(form()->control("job-apply-method"));
    ASSERT_NE(apply, nullptr);
    apply->segment("external")->clicked();
    viewtest::settle(loop, 2);
    EXPECT_TRUE(form()->control("job-apply-url")->is_visible());
    EXPECT_FALSE(shows("Clinicians tap \"I'm interested\" and you get a notification with their profile."));
    type("job-apply-url", "https://");
    attest(true);
    submit();
    EXPECT_EQ(form()->problemShown("job-pay-max"), "Must be at least the \"from\" amount");
    EXPECT_EQ(form()->problemShown("job-apply-url"), "Add a full web link starting with https://");
    EXPECT_EQ(form()->problemShown("job-pay-min"), std::nullopt);
    EXPECT_EQ(writes("POST /jobs"), 0);
    // Remote work asks for no city; its label says so.
    auto* where = dynamic_cast<platform::SegmentedControl*>(form()->control("job-workplace"));
    where->segment("remote")->clicked();
    viewtest::settle(loop, 2);
    EXPECT_TRUE(shows("City (optional)"));
}

TEST_F(JobEditorPageTest, ARefusedSaveKeepsEveryValueAndShowsTheServersMessageAboveTheButton) {
    // Dana is a member of Harbor Family Dental but does not manage it.
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::create(devserver::demoSpaceId("harbor-family-dental"),
                                                    std::string("Harbor Family Dental")),
                                  "demo@quorvane.test"));
    ASSERT_TRUE(formShown());
    EXPECT_TRUE(shows("Posting for Harbor Family Dental"));
    EXPECT_EQ(form()->field("job-practice-name"), nullptr) << "a space's listing names no practice";
    type("job-title", "Associate dentist");
    type("job-city", "Portland");
    choose("job-state", 19);  // ME
    type("job-pay-min", "150000");
    type("job-description", "Join a busy family practice by the harbor.");
    attest(true);
    submit();
    ASSERT_TRUE(waitFor([&] { return !errorText().empty(); }));
    EXPECT_EQ(errorText(), "Only an admin of this space can post a job here.");
    EXPECT_TRUE(form()->submitButton()->get_sensitive()) << "the button takes a press again";
    EXPECT_EQ(form()->field("job-title")->text(), "Associate dentist");
    EXPECT_EQ(form()->field("job-city")->text(), "Portland");
    EXPECT_EQ(form()->field("job-pay-min")->text(), "150000");
    EXPECT_EQ(form()->field("job-description")->text(), "Join a busy family practice by the harbor.");
    EXPECT_EQ(form()->state().stateCode, "ME");
    EXPECT_TRUE(form()->state().attested);
    EXPECT_EQ(routedText(), "");
    shot("job_editor_refused_1440");
}

TEST_F(JobEditorPageTest, EditingPrefillsAsksForTheAttestationAgainAndReturnsToTheListing) {
    const std::string id = devserver::demoJobId("harbor-associate");
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::edit(id), "grace.liu@quorvane.test", {}, 900));
    ASSERT_TRUE(waitFor([&] { return formShown(); }));
    EXPECT_EQ(page->bar()->title().get_text(), "Edit listing");
    EXPECT_EQ(form()->field("job-title")->text(), "Associate dentist");
    EXPECT_EQ(form()->field("job-pay-min")->text(), "180000") << "plain digits";
    EXPECT_EQ(form()->field("job-pay-max")->text(), "240000");
    EXPECT_EQ(form()->control("job-expiry"), nullptr) << "not offered when editing";
    EXPECT_EQ(form()->field("job-practice-name"), nullptr);
    EXPECT_TRUE(shows("Save changes"));
    shot("job_editor_edit_900");
    type("job-title", "");
    submit();
    EXPECT_EQ(errorText(), "Confirm the listing contains no patient information.");
    EXPECT_EQ(writes("PATCH"), 0);
    attest(true);
    submit();
    ASSERT_TRUE(waitFor([&] { return routedText() == "detail " + JobsPaths::detail(id); })) << routedText();
    EXPECT_EQ(writes("PATCH /jobs/" + id + " 200"), 1);
    auto read = platform::read(*container, jobsApiProvider)->getJob(id);
    ASSERT_TRUE(testing_repositories::settleOn(loop, read));
    const JobListing& saved = read.get();
    EXPECT_EQ(saved.title, std::nullopt) << "a cleared title is cleared";
    EXPECT_EQ(saved.compensationMin, 180000);
}

TEST_F(JobEditorPageTest, OnlyThePosterEditsAndALoadFailureOffersNoRetry) {
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::edit(devserver::demoJobId("harbor-associate"))));
    ASSERT_TRUE(waitFor([&] { return page->message() != nullptr; }));
    EXPECT_EQ(page->message()->title(), "Only the poster can edit this listing");
    EXPECT_EQ(page->message()->text(), "Or an admin of the space that posted it.");
    EXPECT_EQ(page->form(), nullptr);
    page = nullptr;
    router->pop();
    router->pop();
    viewtest::settle(loop);
    router->push(JobsPaths::edit("no-such-job")).ignore();
    ASSERT_TRUE(waitFor([&] { return page && page->message() != nullptr; }));
    EXPECT_EQ(page->message()->title(), "We couldn't load this listing");
    EXPECT_EQ(page->message()->text(), "Please try again.");
    EXPECT_EQ(page->message()->button(), nullptr);
}

TEST_F(JobEditorPageTest, ASwitchedOffBoardShowsTheUnavailableView) {
    ASSERT_NO_FATAL_FAILURE(start(JobsPaths::edit(devserver::demoJobId("harbor-associate")), "grace.liu@quorvane.test",
                                  {{"jobs", "unavailable"}}));
    ASSERT_TRUE(waitFor([&] { return page->message() != nullptr; }));
    EXPECT_NE(dynamic_cast<JobsUnavailableView*>(page->message()), nullptr);
}

}  // namespace
}  // namespace quorvane

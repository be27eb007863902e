// A grade survives the app being killed on its way to the server. This
// program runs twice more as a child: the app as main() builds it, in its
// own process, signs in as Helen Brooks with the assessment route failing,
// grades Sam's crown from the queue through the accessibility tree and the
// grade is kept on the device; the outbox's next send reaches the server,
// whose answer is held, and the app is killed (SIGKILL) mid-delivery, either
// with that send failing too or with the server having taken it. The app
// started again on the same files delivers what it kept, and the local
// backend, in the parent, then holds the grade exactly once, with the
// to-grade count following.
#include <atk/atk.h>
#include <gtkmm/combobox.h>
#include <glib.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/db/db_helper.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/views/grading_queue_page.h"
#include "app/views/cbde/widgets/faculty_grading_sheet.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/faults.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kPhase = "QV_GRADE_KILL_PHASE";
constexpr const char* kBackend = "QV_GRADE_KILL_BACKEND";
constexpr const char* kDir = "QV_GRADE_KILL_DIR";
constexpr const char* kHelen = "helen.brooks@quorvane.test";
constexpr const char* kAssessments = "/cases/:caseId/assessments";
constexpr const char* kToast = "No connection. Grade saved on this device and will be sent automatically.";

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// -- the app, in a child process -----------------------------------------------

class GradeKillChild : public AppJourneyTest {
protected:
    void SetUp() override {
        if (!std::getenv(kPhase)) GTEST_SKIP() << "runs as the journey's child";
        inProcessBackend = false;
        AppJourneyTest::SetUp();
        own = dir;
        dir = std::getenv(kDir);
        backendUrl = std::getenv(kBackend);
    }
    void TearDown() override {
        if (!own.empty()) dir = own;
        AppJourneyTest::TearDown();
    }
    // The backend is another process: the loop's clock follows the real one
    // while the answers come, for at most `limit`.
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
        using Steady = std::chrono::steady_clock;
        const auto until = Steady::now() + limit;
        auto last = Steady::now();
        while (!done()) {
            if (Steady::now() > until) return false;
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            const auto now = Steady::now();
            loop.advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
            last = now;
            loop.runUntilIdle();
            if (!done()) poll(nullptr, 0, 5);  // another process's answer, waited for from outside
        }
        viewtest::settle(loop, 2);
        return true;
    }
    void press(Gtk::Widget& widget) {
        viewtest::pressAccessibly(widget, loop);
    }
    template <class W>
    W* shown(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    std::string snack() {
        std::vector<platform::SnackbarHost*> hosts{platform::SnackbarHost::root()};
        for (const char* near : {"main-page", "grading-queue-page", "faculty-grading-sheet"})
            if (Gtk::Widget* w = onScreen(near)) hosts.push_back(platform::SnackbarHost::of(*w));
        for (platform::SnackbarHost* h : hosts)
            if (h && !h->currentMessage().empty()) return h->currentMessage();
        return "";
    }
    void start() {
        wireAsTheStartUp();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        openTheApp(1280, 900, {localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings))});
        const Wait wait = [this](const std::function<bool()>& d) { return waitFor(d); };
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kHelen, kDemoPassword, wait));
    }
    std::int64_t railCount() { return toGradeBadgeCount(*container).value_or(-1); }
    std::string own;
};

TEST_F(GradeKillChild, Run) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string phase = std::getenv(kPhase);
    if (phase == "restart") {
        // Restored, sent, and nothing left over.
        auto queue = [&] { return platform::notifier(*container, pendingGradeQueueProvider); };
        auto kept = [&] { return platform::read(*container, pendingGradeQueueProvider); };
        // Helen's own outbox: the one built before her sign-in holds nobody's.
        const std::string helen = devserver::demoMemberId("helen-brooks");
        ASSERT_TRUE(waitFor([&] {
            return queue()->memberId() == std::optional<std::string>(helen) && queue()->restored() &&
                   !queue()->passRunning() && kept().empty();
        }))
            << kept().size() << (kept().empty() ? "" : " " + describePendingGrade(kept().front()));
        ASSERT_TRUE(waitFor([&] { return toGradeBadgeCount(*container).has_value(); }));
        say("DONE " + std::to_string(railCount()));
        return;
    }

    ASSERT_TRUE(waitFor([&] { return shown<CNavItemWithBadge>("nav-to-grade") != nullptr; }));
    shown<CNavItemWithBadge>("nav-to-grade")->activate();
    ASSERT_TRUE(waitFor([&] { return shown<GradingQueuePage>("grading-queue-page") != nullptr; }));
    auto* page = shown<GradingQueuePage>("grading-queue-page");
    const std::string id = devserver::demoId("submission", "student-crown-sam");
    auto row = [&]() -> GradingQueueRow* {
        for (auto* r : page->rows())
            if (r->submission().id == id && r->get_sensitive()) return r;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return row() != nullptr; }));
    press(*row());
    auto sheet = [&] { return shown<FacultyGradingSheet>("faculty-grading-sheet"); };
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->form() && sheet()->formEnabled() && !sheet()->form()->restoring(); }));

    // The rubric through its controls: signed off, preparation 4, infection
    // control followed, then Submit.
    DynamicAssessmentForm* form = sheet()->form();
    auto* signoff = dynamic_cast<Gtk::ComboBox*>(form->inputOf("competency_signoff"));
    ASSERT_NE(signoff, nullptr);
    signoff->set_active_id("signed_off");
    auto* asepsis = dynamic_cast<Gtk::ComboBox*>(form->inputOf("asepsis"));
    ASSERT_NE(asepsis, nullptr);
    asepsis->set_active_id("Maintained");
    if (!form->response().contains("preparation") || form->response()["preparation"].is_null()) {
        ASSERT_EQ(form->scaleButtons("preparation").size(), 5u);
        press(*form->scaleButtons("preparation")[3]);
    }
    if (!form->response().contains("infection_control") || form->response()["infection_control"] != true)
        press(*form->inputOf("infection_control"));
    ASSERT_NE(form->submitButton(), nullptr);
    press(*form->submitButton());
    // The panel tells the grade is kept on this device (the toast's text is
    // checked by the in-process grading tests), and the outbox has stored it.
    bool toast = false;
    ASSERT_TRUE(waitFor([&] {
        toast = toast || snack() == kToast;
        return toast || (sheet() && sheet()->queued());
    }));
    ASSERT_TRUE(waitFor([&] {
        auto q = platform::notifier(*container, pendingGradeQueueProvider);
        return platform::read(*container, pendingGradeQueueProvider).size() == 1u && !q->unstored();
    }));
    say("QUEUED " + std::to_string(railCount()));

    // The parent clears the failure and holds the next answer; the outbox is
    // asked to send now, and the app is killed while it waits.
    char go[16] = {};
    ASSERT_NE(std::fgets(go, sizeof go, stdin), nullptr);
    // "Retry now" on the queue's strip when the queue is on screen, else the
    // pass the strip's button starts.
    waitFor([&] { return shown<MButton>("grading-queue-retry") != nullptr; }, std::chrono::seconds(5));
    // Pressed without settling the loop: settling waits for the held answer,
    // and the app is to be killed before it comes.
    if (auto* retry = shown<MButton>("grading-queue-retry"))
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(gtk_widget_get_accessible(static_cast<Gtk::Widget*>(retry)->gobj())), 0));
    else
        platform::notifier(*container, pendingGradeQueueProvider)->flush().ignore();
    say("SENDING");
    waitFor([] { return false; }, std::chrono::seconds(120));
}

// -- the journey, in the parent ------------------------------------------------

// The child, with its standard input and output.
class ChildApp {
public:
    ChildApp(const std::string& phase, const std::string& backend, const std::string& dir) {
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return;
        std::string binary(self, static_cast<std::size_t>(n));
        std::string filter = "--gtest_filter=GradeKillChild.Run";
        std::vector<char*> argv{binary.data(), filter.data(), nullptr};
        gchar** envp = g_get_environ();
        envp = g_environ_setenv(envp, kPhase, phase.c_str(), TRUE);
        envp = g_environ_setenv(envp, kBackend, backend.c_str(), TRUE);
        envp = g_environ_setenv(envp, kDir, dir.c_str(), TRUE);
        GError* error = nullptr;
        started_ = g_spawn_async_with_pipes(
            nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD,
            [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, &pid_, &in_, &out_, nullptr, &error);
        if (error) g_error_free(error);
        g_strfreev(envp);
        if (started_) output_ = ::fdopen(out_, "r");
    }
    ~ChildApp() {
        kill();
        if (output_) std::fclose(output_);
        if (in_ >= 0) ::close(in_);
    }
    bool started() const { return started_ && output_; }
    // The rest of the first line that starts with `word`; empty when the
    // child ended first. The child's own waits are bounded.
    std::string waitFor(const std::string& word) {
        char buffer[4096];
        while (output_ && std::fgets(buffer, sizeof buffer, output_)) {
            std::string line(buffer);
            seen_ += line;
            if (line.rfind(word + " ", 0) == 0 || line == word + "\n") return line.substr(word.size());
        }
        return "";
    }
    void send(const std::string& line) {
        if (in_ >= 0) (void)!::write(in_, line.data(), line.size());
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        pid_ = 0;
    }
    // The exit code once it has ended; -1 when killed.
    int wait() {
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = 0;
        }
        if (WIFSIGNALED(status_) && WTERMSIG(status_) != SIGKILL) return 1000 + WTERMSIG(status_);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    const std::string& seen() const { return seen_; }

private:
    bool started_ = false;
    GPid pid_ = 0;
    gint in_ = -1;
    gint out_ = -1;
    FILE* output_ = nullptr;
    int status_ = 0;
    std::string seen_;
};

class GradeKillJourneyTest : public AuthViewTest {
protected:
    void SetUp() override {
        if (std::getenv(kPhase)) GTEST_SKIP() << "the child runs only its own part";
        AuthViewTest::SetUp();
    }
    // Helen's faculty assessments of the submission, replaced ones included.
    int helensAssessments(const std::string& caseId, const std::string& submissionId) {
        httplib::Client http("127.0.0.1", server->port());
        auto signedIn = http.Post("/sso/public/auth/v2", Json{{"email", kHelen}, {"password", kDemoPassword}}.dump(),
                                  "application/json");
        if (!signedIn || signedIn->status != 200) return -1;
        const std::string token = Json::parse(signedIn->body).value("access_token", "");
        auto listed = http.Get("/cases/" + caseId + "/assessments?include_superseded=true",
                               httplib::Headers{{"Authorization", "Bearer " + token}});
        if (!listed || listed->status != 200) return -1;
        int n = 0;
        const Json body = Json::parse(listed->body, nullptr, false);
        if (!body.is_object()) return -1;
        for (const Json& a : body.value("data", Json::array()))
            if (a["submission_id"] == submissionId && a["kind"] == "faculty" &&
                a["responder_id"] == devserver::demoMemberId("helen-brooks"))
                ++n;
        return n;
    }
    std::string sentTo(const std::string& caseId) {
        std::lock_guard lock(logMutex);
        std::string sent;
        for (const auto& l : requestLines)
            if (l.find(caseId) != std::string::npos) sent += "\n" + l;
        return sent;
    }
    void killMidDelivery(bool answerLost);
    // Real time: the answer comes from another process.
    bool within(std::chrono::seconds limit, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done())
            if (std::chrono::steady_clock::now() > until) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    }
};

// `answerLost`: the killed send was taken by the server (only its answer
// never came back), so the restarted app's copy is refused as already graded
// and counts as delivered; otherwise the killed send failed too.
void GradeKillJourneyTest::killMidDelivery(bool answerLost) {
    const std::string caseId = devserver::demoId("case", "student-crown-sam");
    const std::string submissionId = devserver::demoId("submission", "student-crown-sam");
    server->faults().failNext("POST", kAssessments, 503, 1000);

    ChildApp grading("grade", backendUrl, dir);
    ASSERT_TRUE(grading.started());
    const std::string queued = grading.waitFor("QUEUED");
    ASSERT_FALSE(queued.empty()) << grading.seen() << " (ended " << grading.wait() << ")";
    EXPECT_EQ(helensAssessments(caseId, submissionId), 0);
    // Sam's crown counts twice until it is sent: in the server's queue and in the outbox.
    const int before = std::stoi(queued);

    // The outbox's next send reaches the server and its answer is held
    // there; the app is killed mid-delivery.
    if (answerLost) server->faults().failNext("POST", kAssessments, 0, 0);
    server->faults().delayNext("POST", kAssessments, std::chrono::seconds(3), 1);
    grading.send("GO\n");
    ASSERT_FALSE(grading.waitFor("SENDING").empty()) << grading.seen();
    ASSERT_TRUE(within(std::chrono::seconds(60), [&] { return server->faults().delaysLeft("POST", kAssessments) == 0; }));
    if (answerLost) {
        int stored = -2;
        ASSERT_TRUE(within(std::chrono::seconds(2), [&] { return (stored = helensAssessments(caseId, submissionId)) == 1; }))
            << stored << sentTo(caseId);
    }
    grading.kill();
    EXPECT_EQ(grading.wait(), -1);
    EXPECT_EQ(helensAssessments(caseId, submissionId), answerLost ? 1 : 0);
    server->faults().failNext("POST", kAssessments, 0, 0);

    // Started again on the same files, signed in again: the kept grade goes
    // out, and nothing is left to send.
    ChildApp restarted("restart", backendUrl, dir);
    ASSERT_TRUE(restarted.started());
    const std::string done = restarted.waitFor("DONE");
    ASSERT_FALSE(done.empty()) << restarted.seen();
    EXPECT_EQ(restarted.wait(), 0) << restarted.seen();
    EXPECT_EQ(helensAssessments(caseId, submissionId), 1) << sentTo(caseId);
    if (!answerLost) EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/assessments 201"), 1u);
    if (answerLost) EXPECT_EQ(requestsTo("POST /cases/" + caseId + "/assessments 409"), 1u) << sentTo(caseId);
    EXPECT_EQ(std::stoi(done), before - 2);
}

TEST_F(GradeKillJourneyTest, AGradeWhoseSendFailedWhenTheAppWasKilledReachesTheServerOnceAfterARestart) {
    killMidDelivery(false);
}

TEST_F(GradeKillJourneyTest, AGradeTheServerTookJustBeforeTheAppWasKilledIsNotSentTwiceNorLeftAsAConflict) {
    killMidDelivery(true);
}

}  // namespace

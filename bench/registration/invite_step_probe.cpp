// What a step change costs on the invitation registration page: the page at
// 1440x900 (the brand panel beside the steps) moved forward and back
// between its steps by its own controller, every frame of each 250 ms slide
// timed from the frame clock's start to the end of its paint; next to an
// empty GtkStack sliding between two empty pages in the same window size and
// run. Target: the p95 frame within 1.5x of the empty stack's (medians over
// the rounds). Prints the figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/config/root/root_providers.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/provider_container.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

namespace {

using namespace quorvane;
using bench::FrameRecorder;

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
constexpr int kMoves = 12;
constexpr int kRounds = 5;
constexpr double kMaxRatio = 1.5;

// Answers the public read with one live invitation; nothing else is asked.
class OneInvitation final : public InviteRepository {
public:
    template <class T>
    static platform::Future<T> refused() {
        return platform::makeFailedFuture<T>(std::runtime_error("not in this benchmark"));
    }
    platform::Future<std::vector<InviteModel>> getAllInvites() override { return refused<std::vector<InviteModel>>(); }
    platform::Future<std::vector<InviteModel>> getPendingInvites() override {
        return refused<std::vector<InviteModel>>();
    }
    platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string) override {
        return refused<std::vector<InviteModel>>();
    }
    platform::Future<InviteModel> createInvite(InviteModel) override { return refused<InviteModel>(); }
    platform::Future<std::optional<CreateSpaceInviteResult>> createSpaceInvite(std::string, std::string,
                                                                               nlohmann::ordered_json,
                                                                               std::optional<std::string>, std::string,
                                                                               std::string) override {
        return refused<std::optional<CreateSpaceInviteResult>>();
    }
    platform::Future<std::optional<BatchSpaceInviteResult>> createSpaceInvitesBatch(
        std::optional<nlohmann::ordered_json>, std::optional<std::string>, std::vector<BatchSpaceInviteRequestRow>,
        std::string) override {
        return refused<std::optional<BatchSpaceInviteResult>>();
    }
    platform::Future<bool> acceptRegisterInvite(std::string) override { return refused<bool>(); }
    platform::Future<bool> declineRegisterInvite(std::string) override { return refused<bool>(); }
    platform::Future<ResendOutcome> resendInvite(std::string) override { return refused<ResendOutcome>(); }
    platform::Future<bool> deleteInvite(std::string) override { return refused<bool>(); }
    platform::Future<InviteModel> getRegisterInvite(std::string id) override {
        InviteModel invite;
        invite.id = id;
        invite.email = "new.dentist@example.test";
        invite.inviterName = "Grace Liu";
        invite.inviterMessage = "Join our study club, the Thursday case reviews are worth it.";
        invite.contextType = InviteContextType::space;
        invite.contextId = "space-1";
        invite.contextName = "Denver Ortho Study Club";
        invite.metadata = nlohmann::ordered_json{{"memberType", "dentist"}, {"firstName", "Avery"}, {"lastName", "Stone"}};
        return platform::makeReadyFuture(std::move(invite));
    }
    platform::Future<InviteEmailCodeSendResult> sendInviteEmailCode(std::string) override {
        return refused<InviteEmailCodeSendResult>();
    }
    platform::Future<InviteEmailCodeConfirmResult> confirmInviteEmailCode(std::string, std::string,
                                                                          std::string) override {
        return refused<InviteEmailCodeConfirmResult>();
    }
    platform::Future<std::optional<AcceptInviteResult>> acceptInviteWithRegistration(InviteRegistration) override {
        return refused<std::optional<AcceptInviteResult>>();
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every frame of `moves` slides, each started by `move(i)` and ended when
// `running()` says the slide is over.
std::vector<double> slides(GtkWidget* window, FrameRecorder& frames, const std::function<void(int)>& move,
                           const std::function<bool()>& running) {
    frames.frames.clear();
    for (int i = 0; i < 3; ++i) frames.waitForPaint(window);
    frames.recording = true;
    for (int i = 0; i < kMoves; ++i) {
        move(i);
        frames.waitForPaint(window);
        while (running()) frames.waitForPaint(window);
    }
    frames.recording = false;
    return frames.frames;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "invite_step_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
    platform::GLibEventLoop loop;

    char folder[] = "/tmp/qv-invite-step-bench-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    platform::FilePreferences::Options prefsOptions;
    prefsOptions.path = std::string(folder) + "/preferences.json";
    auto opening = platform::FilePreferences::open(prefsOptions);
    while (!opening.isReady()) g_main_context_iteration(nullptr, TRUE);
    std::shared_ptr<platform::Preferences> prefs = opening.get();

    platform::ProviderContainer::Options options;
    options.overrides.push_back(
        inviteRepositoryProvider.overrideWithValue(std::shared_ptr<InviteRepository>(std::make_shared<OneInvitation>())));
    options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
    platform::ProviderContainer container(std::move(options));

    Gtk::Window pageWindow;
    pageWindow.set_default_size(kWidth, kHeight);
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    pageWindow.add(*host);
    platform::ProviderScope::attach(*host, container);
    auto* page = Gtk::make_managed<InviteRegistrationPage>(container, nullptr, "bench-invite");
    host->add(*page);
    pageWindow.show_all();

    Gtk::Window bareWindow;
    bareWindow.set_default_size(kWidth, kHeight);
    Gtk::Stack bare;
    bare.set_transition_duration(250);
    bare.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    bare.add(*Gtk::make_managed<Gtk::Box>(), "a");
    bare.add(*Gtk::make_managed<Gtk::Box>(), "b");
    bareWindow.add(bare);
    bareWindow.show_all();

    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while ((page->view() != InviteRegistrationView::steps || !page->pages()) && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    if (!page->pages()) {
        std::fprintf(stderr, "invite_step_bench: the page did not show its steps\n");
        return 2;
    }
    for (int i = 0; i < 20; ++i) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        g_usleep(5000);
    }
    const int steps = static_cast<int>(page->controller().onboarding().steps.size());

    auto* pageFrames = new FrameRecorder(GTK_WIDGET(pageWindow.gobj()));
    auto* bareFrames = new FrameRecorder(GTK_WIDGET(bareWindow.gobj()));
    std::vector<double> ours, baseline;
    std::size_t pageCount = 0, bareCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Forward through the first steps and back again.
        std::vector<double> a = slides(
            GTK_WIDGET(pageWindow.gobj()), *pageFrames,
            [&](int i) {
                const int at = page->controller().onboarding().index;
                if ((i / 3) % 2 == 0 && at + 1 < steps)
                    page->controller().advance();
                else
                    page->controller().goBack();
            },
            [&] { return page->pages() && page->pages()->get_transition_running(); });
        std::vector<double> b = slides(
            GTK_WIDGET(bareWindow.gobj()), *bareFrames,
            [&](int) { bare.set_visible_child(bare.get_visible_child_name() == "a" ? "b" : "a"); },
            [&] { return bare.get_transition_running(); });
        pageCount += a.size();
        bareCount += b.size();
        ours.push_back(bench::p95(a));
        baseline.push_back(bench::p95(b));
    }
    delete pageFrames;
    delete bareFrames;
    const double a = median(ours), b = median(baseline);
    const double ratio = b > 0 ? a / b : 0;
    std::printf("invite_step_bench: %d step changes a round at %dx%d, %d rounds (%zu and %zu frames)\n", kMoves, kWidth,
                kHeight, kRounds, pageCount, bareCount);
    std::printf("  registration page p95 frame %.2f ms, empty stack p95 frame %.2f ms, ratio %.2f (target <= %.1f)\n", a,
                b, ratio, kMaxRatio);
    const bool pass = ratio <= kMaxRatio;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

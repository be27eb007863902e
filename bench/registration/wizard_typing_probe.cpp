// What a keystroke costs on the application wizard: 100 characters typed
// into its first-name and e-mail entries (50 each), one at a time; each
// keystroke's handlers (the field's listeners, the controller's update, the
// steps told the new state) and the window's layout, timed, next to the
// same 100 characters typed into a bare GtkEntry in a window in the same
// run. Target: the p95 keystroke within 2x of the bare entry's, and no entry
// built while typing. Prints the figures and a PASS/FAIL line; exits 1 on a
// FAIL.
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/views/registration/application_wizard/application_wizard_page.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quorvane;

constexpr int kCharacters = 100;
constexpr int kRuns = 5;
constexpr double kMaxRatio = 2.0;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void pump() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

Gtk::Entry* keyedEntry(Gtk::Widget* root, const std::string& key) {
    if (!root) return nullptr;
    if (auto* e = dynamic_cast<Gtk::Entry*>(root); e && root->get_name() == key) return e;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Entry* found = keyedEntry(child, key)) return found;
    return nullptr;
}

void entriesUnder(Gtk::Widget* root, std::vector<Gtk::Widget*>& out) {
    if (!root) return;
    if (dynamic_cast<Gtk::Entry*>(root)) out.push_back(root);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) entriesUnder(child, out);
}

// One character typed at the end of `entry`, its handlers run and the
// window laid out: the time that took.
double keystroke(Gtk::Window& window, Gtk::Entry& entry, char c) {
    const auto start = Clock::now();
    int position = entry.get_text_length();
    entry.insert_text(std::string(1, c), 1, position);
    pump();
    window.check_resize();
    return ms(Clock::now() - start);
}

double p95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(0.95 * static_cast<double>(v.size() - 1))];
}

std::string text50(const char* start) {
    std::string s = start;
    while (s.size() < kCharacters / 2) s += "abcdefghij";
    return s.substr(0, kCharacters / 2);
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "wizard_typing_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;

    // The e-mail check goes nowhere: a closed port answers at once.
    ApiConfig config = apiConfig();
    config.apiBaseUrl = "http://127.0.0.1:9";
    platform::ProviderContainer::Options options;
    options.overrides.push_back(apiConfigProvider.overrideWithValue(config));
    platform::ProviderContainer container(std::move(options));

    Gtk::Window wizardWindow;
    wizardWindow.set_default_size(1000, 900);
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    wizardWindow.add(*host);
    platform::ProviderScope::attach(*host, container);
    ApplicationWizardPage::Inputs inputs;
    inputs.profileType = "dentalStudent";
    auto* page = Gtk::make_managed<ApplicationWizardPage>(container, inputs);
    host->add(*page);
    wizardWindow.show_all();

    Gtk::Window bareWindow;
    bareWindow.set_default_size(1000, 900);
    Gtk::Entry bare;
    bareWindow.add(bare);
    bareWindow.show_all();
    for (int i = 0; i < 20; ++i) {
        pump();
        g_usleep(5000);
    }

    Gtk::Entry* firstName = keyedEntry(page, "applicationWizard.firstName");
    Gtk::Entry* email = keyedEntry(page, "applicationWizard.email");
    if (!firstName || !email) {
        std::fprintf(stderr, "wizard_typing_bench: the wizard's entries are not there\n");
        return 2;
    }
    std::vector<Gtk::Widget*> before;
    entriesUnder(page, before);

    std::vector<double> ours, baseline;
    bool rebuilt = false;
    for (int run = 0; run < kRuns; ++run) {
        firstName->set_text("");
        email->set_text("");
        bare.set_text("");
        pump();
        const std::string names = text50("Avery"), address = text50("avery.");
        for (char c : names) ours.push_back(keystroke(wizardWindow, *firstName, c));
        for (char c : address) ours.push_back(keystroke(wizardWindow, *email, c));
        for (char c : names) baseline.push_back(keystroke(bareWindow, bare, c));
        for (char c : address) baseline.push_back(keystroke(bareWindow, bare, c));
        std::vector<Gtk::Widget*> after;
        entriesUnder(page, after);
        rebuilt = rebuilt || after != before;
    }
    const double a = p95(ours), b = p95(baseline);
    const double ratio = b > 0 ? a / b : 0;
    std::printf("wizard_typing_bench: %d characters (first name and e-mail) per run, %d runs\n", kCharacters, kRuns);
    std::printf("  wizard p95 %.3f ms, bare entry p95 %.3f ms, ratio %.2f (target <= %.1f)\n", a, b, ratio, kMaxRatio);
    std::printf("  entries built while typing: %s\n", rebuilt ? "some" : "none");
    const bool pass = ratio <= kMaxRatio && !rebuilt;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

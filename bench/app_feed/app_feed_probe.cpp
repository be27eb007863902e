// The feed benchmark of the real program, run by app_feed_bench inside its X
// server and private D-Bus session. It starts the local backend with 500
// extra posts, each with a photo, and in one X server:
//   - a bare GTK window (no GL): its resident memory is the baseline;
//   - a bare window holding a plain list of 500 label rows, scrolled top to
//     bottom and back with the wheel: the baseline of the frame times;
//   - the program, signed in with the demo account: resident memory after
//     sign-in, then its home feed scrolled the same way through every post
//     (the feed pages in as it goes), resident memory after each pass.
// Scrolling turns the wheel a few clicks (--clicks, 4) and waits for the
// frame that shows it before the next turn; a direction ends when turns
// bring no frame. A frame's time runs from the start its frame clock gives
// it to the end of its paint, the X server's drawing included (both
// programs write these as "[frame] <start> <end>" lines). Prints each run,
// the medians of --runs rounds (3) and PASS/FAIL lines: the feed's p95 frame
// within 1.5 times the list's; resident memory after sign-in within 3 times
// the bare window's, after the last pass within 5 times and within 5 % of
// the first pass (flat over repeated passes). --program PATH starts another
// build of the program (a copy of the bundle), for measuring two builds in
// one sitting.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/startup/program_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane::bench::probe;

constexpr int kPasses = 3;
constexpr int kSeededPosts = 500;

std::string gProgram = QUORVANE_BUNDLE_DIR "/quorvane";

struct Frame {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

std::optional<Frame> frameMark(const std::string& line) {
    const std::string tag = "[frame] ";
    auto at = line.find(tag);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(at + tag.size()));
    long long start = 0, end = 0;
    if (!(rest >> start >> end)) return std::nullopt;
    return Frame{start, end};
}

// Frames of a child, read from its output as they come.
class FrameReader {
public:
    explicit FrameReader(Child& child) : child_(child) {}
    // Frames written since the last call.
    std::vector<Frame> fresh() {
        std::vector<Frame> out;
        for (const auto& line : child_.linesFrom(seen_)) {
            ++seen_;
            if (auto f = frameMark(line)) out.push_back(*f);
        }
        return out;
    }

private:
    Child& child_;
    std::size_t seen_ = 0;
};

struct Pass {
    std::size_t frames = 0;
    long rssKb = 0;
};

struct Scrolled {
    std::vector<double> frameMs;
    std::vector<Pass> passes;
    std::string problem;
};

// Turns the wheel one way until turns bring no frame; the frames that came
// are added to `frameMs`. Returns how many turns brought one.
int scrollToEnd(XServer& x, FrameReader& frames, bool down, int clicks, std::vector<double>& frameMs) {
    int moved = 0, still = 0;
    frames.fresh();
    // A page of posts on its way may hold the end back for a moment: the
    // direction ends after a few turns in a row bring nothing.
    while (still < 4) {
        const std::int64_t sent = nowUs();
        x.wheel(down, clicks);
        std::vector<Frame> got;
        waitUntil(0.6, [&] {
            for (const auto& f : frames.fresh()) got.push_back(f);
            return std::any_of(got.begin(), got.end(), [&](const Frame& f) { return f.end >= sent; });
        });
        bool shown = false;
        for (const auto& f : got) {
            if (f.end < sent) continue;
            shown = true;
            frameMs.push_back(ms(f.end - f.start));
        }
        if (shown) {
            ++moved;
            still = 0;
        } else {
            ++still;
        }
    }
    return moved;
}

Scrolled scrollPasses(XServer& x, Child& child, pid_t pid, Window window, int clicks, int passes) {
    Scrolled s;
    FrameReader frames(child);
    // Over the middle of the window, where the feed (or the list) is.
    x.pointerAt(window, 720, 450);
    pause(0.5);
    for (int p = 0; p < passes; ++p) {
        std::vector<double> frameMs;
        int down = scrollToEnd(x, frames, true, clicks, frameMs);
        int up = scrollToEnd(x, frames, false, clicks, frameMs);
        if (down == 0 || up == 0) {
            s.problem = "the wheel did not scroll the window";
            return s;
        }
        pause(1);
        s.frameMs.insert(s.frameMs.end(), frameMs.begin(), frameMs.end());
        s.passes.push_back(Pass{frameMs.size(), memoryOf(pid).rssKb});
    }
    return s;
}

double p95(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.95))];
}

struct Round {
    long bareRssKb = -1;
    double listP95 = -1;
    std::size_t listFrames = 0;
    long signedInKb = -1;
    double feedP95 = -1;
    std::size_t feedFrames = 0;
    std::vector<long> passKb;
    std::string problem;
};

long bareWindowRss(XServer& x, const std::string& home) {
    Child child({BARE_WINDOW_BINARY}, homeEnv(home));
    auto mapped = x.awaitMapped(child.pid, 30);
    if (!mapped) return -1;
    pause(2);
    return memoryOf(mapped->pid).rssKb;
}

void bareList(XServer& x, const std::string& home, int clicks, Round& r) {
    Child child({BARE_LIST_BINARY}, homeEnv(home));
    auto mapped = x.awaitMapped(child.pid, 30);
    if (!mapped) {
        r.problem = "the bare list did not appear";
        return;
    }
    pause(1);
    Scrolled s = scrollPasses(x, child, mapped->pid, mapped->window, clicks, kPasses);
    if (!s.problem.empty()) r.problem = "bare list: " + s.problem;
    r.listP95 = p95(s.frameMs);
    r.listFrames = s.frameMs.size();
}

void program(XServer& x, const std::string& home, const std::string& api, const std::string& email,
             const std::string& password, int clicks, Round& r) {
    auto env = returningMemberEnv(home, api);
    env.push_back("QUORVANE_FRAME_MARKS=1");
    Child child({gProgram}, env);
    auto mapped = x.awaitMapped(child.pid, 30);
    if (!mapped) {
        r.problem = "the program's window did not appear";
        return;
    }
    std::optional<std::pair<std::size_t, std::string>> first;
    if (!waitUntil(30, [&] { return bool(first = child.find("[startup] page drawn ")); })) {
        r.problem = "no page was drawn";
        return;
    }
    pause(1);
    signIn(x, mapped->window, email, password);
    if (!waitUntil(30, [&] { return bool(child.find("[startup] page drawn / ", first->first + 1)); })) {
        r.problem = "the main page did not come after signing in";
        return;
    }
    pause(2);
    r.signedInKb = memoryOf(mapped->pid).rssKb;
    Scrolled s = scrollPasses(x, child, mapped->pid, mapped->window, clicks, kPasses);
    if (!s.problem.empty()) r.problem = "program: " + s.problem;
    r.feedP95 = p95(s.frameMs);
    r.feedFrames = s.frameMs.size();
    for (const auto& p : s.passes) r.passKb.push_back(p.rssKb);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3, clicks = 4;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--clicks") clicks = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program") gProgram = argv[++i];
    }
    XServer x;
    if (!x.ok()) {
        std::fprintf(stderr, "app_feed_probe: no X display\n");
        return 2;
    }
    char base[] = "/tmp/quorvane-app-feed-XXXXXX";
    if (!mkdtemp(base)) return 2;

    Child backend({DEVSERVER_BINARY, "--port", "0", "--ephemeral", "--seed-posts", std::to_string(kSeededPosts)},
                  homeEnv(freshHome(base, 0)));
    auto local = localBackendOf(backend);
    if (!local) {
        std::fprintf(stderr, "app_feed_probe: the local backend did not start\n");
        return 2;
    }
    warmUpDisplay(x, BARE_WINDOW_BINARY, freshHome(base, 0));

    std::vector<Round> rounds;
    int home = 1;
    for (int i = 0; i < runs; ++i) {
        Round r;
        r.bareRssKb = bareWindowRss(x, freshHome(base, home++));
        bareList(x, freshHome(base, home++), clicks, r);
        if (r.problem.empty()) program(x, freshHome(base, home++), local->api, local->email, local->password, clicks, r);
        std::printf("round %d: bare window %ld kB; list p95 frame %.2f ms (%zu frames); program after sign-in %ld kB, "
                    "feed p95 frame %.2f ms (%zu frames), after passes",
                    i + 1, r.bareRssKb, r.listP95, r.listFrames, r.signedInKb, r.feedP95, r.feedFrames);
        for (long kb : r.passKb) std::printf(" %ld", kb);
        std::printf(" kB%s%s\n", r.problem.empty() ? "" : "  ", r.problem.c_str());
        std::fflush(stdout);
        rounds.push_back(r);
    }
    fs::remove_all(base);

    bool complete = true;
    std::vector<double> bare, list, feed, signedIn, last;
    bool flat = true;
    for (const auto& r : rounds) {
        if (!r.problem.empty() || r.passKb.size() != std::size_t(kPasses)) {
            complete = false;
            continue;
        }
        bare.push_back(double(r.bareRssKb));
        list.push_back(r.listP95);
        feed.push_back(r.feedP95);
        signedIn.push_back(double(r.signedInKb));
        last.push_back(double(r.passKb.back()));
        flat = flat && double(r.passKb.back()) <= 1.05 * double(r.passKb.front());
    }
    if (!complete || bare.empty()) {
        std::printf("FAIL some rounds did not complete (see above)\n");
        return 1;
    }
    const double frameRatio = median(feed) / median(list);
    const double signedRatio = median(signedIn) / median(bare);
    const double lastRatio = median(last) / median(bare);
    std::printf("\nmedians: bare window %.0f kB; list p95 frame %.2f ms; feed p95 frame %.2f ms (%.2fx); "
                "after sign-in %.0f kB (%.2fx); after the last pass %.0f kB (%.2fx)\n",
                median(bare), median(list), median(feed), frameRatio, median(signedIn), signedRatio, median(last),
                lastRatio);
    const bool frameOk = frameRatio <= 1.5, signedOk = signedRatio <= 3, lastOk = lastRatio <= 5;
    std::printf("%s the feed's p95 frame within 1.5x the plain list's (%.2fx)\n", frameOk ? "PASS" : "FAIL",
                frameRatio);
    std::printf("%s resident after sign-in within 3x of the bare window (%.2fx)\n", signedOk ? "PASS" : "FAIL",
                signedRatio);
    std::printf("%s resident after scrolling every post within 5x of the bare window (%.2fx)\n",
                lastOk ? "PASS" : "FAIL", lastRatio);
    std::printf("%s resident after the last pass within 5 %% of the first, in every round\n", flat ? "PASS" : "FAIL");
    return frameOk && signedOk && lastOk && flat ? 0 : 1;
}

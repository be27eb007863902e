#pragma once
// Performance telemetry of case creation: one transaction per visit of the
// Create Case page (taps, typing runs, sheets, time to submit, whether a
// case came of it) and one per case whose photos settled. Counts and
// durations only, never text the member typed nor any id.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/async/event_loop.h"
#include "platform/state/provider_types.h"

namespace quorvane {

enum class CaseCreateEntry { general, space };
enum class CaseCreateOutcome { created, abandoned };

const char* caseCreateEntryName(CaseCreateEntry entry);
const char* caseCreateOutcomeName(CaseCreateOutcome outcome);

struct CaseCreateSessionSummary {
    CaseCreateEntry entry = CaseCreateEntry::general;
    CaseCreateOutcome outcome = CaseCreateOutcome::abandoned;
    int taps = 0;
    int typingSteps = 0;
    int sheets = 0;
    int photos = 0;
    std::int64_t durationMs = 0;
    // Only for a created case.
    std::optional<std::int64_t> timeToSubmitMs;
    bool operator==(const CaseCreateSessionSummary&) const = default;
};

class CaseCreateSessionSink {
public:
    virtual ~CaseCreateSessionSink() = default;
    virtual void report(const CaseCreateSessionSummary& summary) = 0;
};

// The "case_create.session" transaction; every error is absorbed.
class SentryCaseCreateSessionSink final : public CaseCreateSessionSink {
public:
    void report(const CaseCreateSessionSummary& summary) override;
};

extern const platform::Provider<std::shared_ptr<CaseCreateSessionSink>> caseCreateSessionSinkProvider;

// One pointer event of the window, before any widget sees it.
struct CasePointerEvent {
    enum class Kind { press, release, cancel, other };
    Kind kind = Kind::other;
    // The pointer (a mouse device or a touch sequence).
    std::uint64_t pointer = 0;
    double x = 0, y = 0;  // logical pixels
    platform::MonoTime at{};
};

// Where every pointer event of the app can be heard; the window installs
// one (WindowPointerEvents). A listener id of 0 means it could not be added.
class CasePointerEvents {
public:
    using Listener = std::function<void(const CasePointerEvent&)>;
    virtual ~CasePointerEvents() = default;
    virtual int add(Listener listener) = 0;
    virtual void remove(int id) = 0;
};

// The app window's pointer events, or none before a window installed them.
CasePointerEvents* appPointerEvents();
void setAppPointerEvents(CasePointerEvents* events);
// The container's pointer events: none by default, the main window's in the
// production wiring.
extern const platform::Provider<std::shared_ptr<CasePointerEvents>> appPointerEventsProvider;

// One visit of the Create Case page, fed by the page.
class CaseCreateSession : public std::enable_shared_from_this<CaseCreateSession> {
public:
    static constexpr double kTapSlop = 18.0;
    static constexpr auto kTapTimeout = std::chrono::milliseconds(500);

    // Starts the stopwatch and listens to `pointers` (none, or a failure to
    // register, leaves taps uncounted).
    static std::shared_ptr<CaseCreateSession> start(CaseCreateEntry entry, std::shared_ptr<CaseCreateSessionSink> sink,
                                                    CasePointerEvents* pointers = appPointerEvents());
    // The same, keeping `pointers` for as long as the session listens.
    static std::shared_ptr<CaseCreateSession> start(CaseCreateEntry entry, std::shared_ptr<CaseCreateSessionSink> sink,
                                                    std::shared_ptr<CasePointerEvents> pointers);
    ~CaseCreateSession();

    // A change of the title or the description: opens a typing run.
    void typed();
    // A text field lost focus: the run ends.
    void endTyping();
    // The page's route is no longer the top one.
    void sheetOpened() { ++sheets_; }
    void setPhotos(int photos) { photos_ = photos; }
    // The first call records the time to submit; every call answers it.
    std::int64_t submitted();
    // Only the first call counts; the summary goes right after the current
    // task of the loop.
    void finish(bool created);

    int taps() const { return taps_; }
    int typingSteps() const { return typingSteps_; }
    int sheets() const { return sheets_; }
    bool finished() const { return finished_; }
    bool countsTaps() const { return listener_ != 0; }

private:
    CaseCreateSession(CaseCreateEntry entry, std::shared_ptr<CaseCreateSessionSink> sink);
    void onPointer(const CasePointerEvent& event);
    std::int64_t elapsedMs() const;

    CaseCreateEntry entry_;
    std::shared_ptr<CaseCreateSessionSink> sink_;
    platform::MonoTime startedAt_;
    int taps_ = 0, sheets_ = 0, typingSteps_ = 0, photos_ = 0;
    std::optional<std::int64_t> timeToSubmitMs_;
    bool typing_ = false;
    bool finished_ = false;
    CasePointerEvents* pointers_ = nullptr;
    std::shared_ptr<CasePointerEvents> heldPointers_;
    int listener_ = 0;
    struct Press {
        double x, y;
        platform::MonoTime at;
    };
    std::map<std::uint64_t, Press> presses_;
};

// The "case_create.upload" transaction of a case whose photos settled for
// the first time. Never fails.
void reportCaseUploadSettled(std::int64_t durationMs, int failed, int photos);

}  // namespace quorvane

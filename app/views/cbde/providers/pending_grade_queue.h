#pragma once
// The grade outbox: grades that could not be sent at once, kept on this
// device per member and sent again by themselves (every 45 s while any is
// waiting, when the network comes back, at restore and when a screen asks).
// A grade is never lost: `enqueue` completes only once the list is stored,
// every delivery's outcome is stored at once, a delivered grade removes only
// itself, and a refusal stays as a conflict until the member dismisses it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/views/cbde/utils/pending_grade.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class CbdeApi;

// The grade could not be stored on this device; it stays in memory and the
// outbox tries again.
class GradeNotStoredError : public std::runtime_error {
public:
    GradeNotStoredError() : std::runtime_error("The grade could not be saved on this device.") {}
};

struct GradeFailureClass {
    bool retryable = false;
    bool serverError = false;
};
// No answer, 408, 429 and 5xx may pass; anything else is a refusal.
GradeFailureClass classifyGradeFailure(std::exception_ptr failure);

// One delivery: the approval, or the claim (when needed) and the assessment.
platform::Future<void> sendGrade(std::shared_ptr<CbdeApi> api, PendingGrade grade);

// One signal each time the network comes back.
class GradeRetryTrigger {
public:
    virtual ~GradeRetryTrigger() = default;
    virtual platform::Stream<int> signals() = 0;
};

class PendingGradeQueue final : public platform::Notifier<std::vector<PendingGrade>>,
                                public std::enable_shared_from_this<PendingGradeQueue> {
public:
    static constexpr auto kRetryInterval = std::chrono::seconds(45);
    static constexpr int kServerErrorLimit = 8;
    // A pass sends on while its outcomes are written, up to this many
    // outcomes waiting for the device.
    static constexpr int kOutcomesAheadOfTheDevice = 8;

    ~PendingGradeQueue() override;
    std::vector<PendingGrade> build() override;

    // Replaces any grade of the same submission (the new one goes last) and
    // stores the list; fails with GradeNotStoredError when it was not stored.
    platform::Future<void> enqueue(PendingGrade grade);
    // One delivery pass; returns at once while another runs.
    platform::Future<void> flush();
    // Removes the submission's grade whatever its state, and stores the list.
    platform::Future<void> discard(std::string submissionId);

    const std::optional<std::string>& memberId() const { return member_; }
    bool passRunning() const { return running_; }
    bool timerRunning() const { return timer_.isActive(); }
    // Grades are held in memory that the device has not stored (a save
    // failed, or the stored entry could not be read yet).
    bool unstored() const { return unstored_; }
    // Finished restoring the member's stored entry.
    bool restored() const { return restored_; }

private:
    platform::Future<void> restore();
    platform::Future<bool> store();
    // Writes while a pass's outcomes wait, one write at a time, each
    // holding every outcome known when it starts.
    platform::Future<void> writeOutcomes();
    platform::Future<void> awaitRestored();
    void retime();
    void markUnstored(bool on);
    void refillFreshFile();
    void replace(const PendingGrade& grade);

    std::optional<std::string> member_;
    std::shared_ptr<PendingGradeStorage> storage_;
    std::vector<nlohmann::ordered_json> unreadable_;
    platform::TimerHandle timer_;
    platform::StreamSubscription trigger_;
    bool running_ = false;
    bool restored_ = false;
    bool unstored_ = false;
    bool entryRead_ = false;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t saveSerial_ = 0;
    int outcomesUnwritten_ = 0;
    std::vector<platform::Promise<void>> restoreWaiters_;
};

// Kept for the life of the container; rebuilt empty for each member and
// refilled from that member's stored entry.
extern const platform::NotifierProvider<PendingGradeQueue> pendingGradeQueueProvider;
// True while the outbox holds grades this device has not stored.
extern const platform::StateProvider<bool> pendingGradesUnstoredProvider;
// The storage over the container's draft store.
extern const platform::Provider<std::shared_ptr<PendingGradeStorage>> pendingGradeStorageProvider;
// Over the process's one connectivity monitor; null: no signals.
extern const platform::Provider<std::shared_ptr<GradeRetryTrigger>> gradeRetryTriggerProvider;

// What became of a grade handed in from a sheet.
struct GradeSubmitOutcome {
    enum class Kind { delivered, queued, refused, notStored };
    Kind kind = Kind::delivered;
    // The refusal's text ("Something went wrong. Please try again." without one).
    std::string error;
    // A 409 naming who holds the claim.
    std::optional<std::string> claimant;
};

// The send of a grade, owned by the container rather than by the sheet:
// sent at once; a failure that may pass goes to the outbox (notStored when
// the device could not keep it); a refusal made after the sheet closed
// (`sheetOpen` false) is kept in the outbox as a conflict, so it is not lost.
platform::Future<GradeSubmitOutcome> submitGrade(platform::ProviderContainer& container, PendingGrade grade,
                                                 std::function<bool()> sheetOpen);

// How many grading tasks wait: the queue's pending count plus the outbox's
// grades that are not conflicts; none when the member does not grade or the
// summary is not there yet.
std::optional<std::int64_t> toGradeBadgeCount(platform::ProviderContainer& container);

}  // namespace quorvane

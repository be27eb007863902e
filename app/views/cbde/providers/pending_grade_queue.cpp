#include "app/views/cbde/providers/pending_grade_queue.h"

#include <algorithm>

#include "app/config/root/root_providers.h"
#include "app/db/db_helper.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/connectivity.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

// The process's one monitor; its signals fan out to every outbox.
class ConnectivityRetryTrigger final : public GradeRetryTrigger {
public:
    ConnectivityRetryTrigger() {
        subscription_ = monitor_.changes().listen(
            [this](const std::vector<platform::ConnectionKind>& kinds) {
                for (auto k : kinds)
                    if (k != platform::ConnectionKind::none) {
                        signals_.add(1);
                        return;
                    }
            },
            [](std::exception_ptr) {});
    }
    platform::Stream<int> signals() override { return signals_.stream(); }

private:
    platform::Connectivity monitor_;
    platform::StreamController<int> signals_{platform::StreamController<int>::Kind::broadcast};
    platform::StreamSubscription subscription_;
};

bool gradeQueueHasPending(const std::vector<PendingGrade>& grades) {
    for (const auto& g : grades)
        if (g.state == PendingGradeState::pending) return true;
    return false;
}

Future<void> nextLoopTurn() {
    platform::Promise<void> p;
    platform::EventLoop::current().post([p]() mutable { p.setValue(); });
    Future<void> turned = p.future();
    co_await std::move(turned);
}

// A grade that failed after its member's session ended. Kept in their
// stored entry, for their next sign-in, when the session ended with their
// unsent work kept (idle log-off, expiry); after an explicit sign-out,
// which deletes that work, nothing is written back.
Future<bool> keepForDepartedMember(platform::ProviderContainer& container, std::shared_ptr<PendingGradeStorage> storage,
                                   std::optional<std::string> member, PendingGrade grade) {
    if (!member || member->empty() || !storage) co_return false;
    platform::ProviderContainer* c = &container;
    std::shared_ptr<platform::Preferences> prefs;
    try {
        prefs = platform::read(*c, sharedPreferencesProvider);
    } catch (...) {
        co_return false;
    }
    if (!prefs) co_return false;
    // The ending session records whose work it keeps as it signs out, a few
    // turns after it began.
    auto kept = [&] {
        const std::vector<std::string> owners = keptUnsentWorkOwners(*prefs);
        return std::find(owners.begin(), owners.end(), *member) != owners.end();
    };
    for (int turn = 0; turn < 50 && !kept(); ++turn) {
        Future<void> turned = nextLoopTurn();
        co_await std::move(turned);
    }
    if (!kept()) co_return false;
    StoredPendingGrades stored;
    try {
        Future<StoredPendingGrades> loading = storage->load(*member);
        stored = co_await std::move(loading);
    } catch (...) {
        // Never written over an entry nobody could read.
        co_return false;
    }
    std::erase_if(stored.grades, [&](const PendingGrade& g) { return g.submissionId == grade.submissionId; });
    stored.grades.push_back(std::move(grade));
    Future<bool> saving = storage->save(*member, std::move(stored.grades), std::move(stored.unreadable));
    bool saved = false;
    try {
        saved = co_await std::move(saving);
    } catch (...) {
        saved = false;
    }
    co_return saved;
}

}  // namespace

GradeFailureClass classifyGradeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CbdeApiException& e) {
        if (e.status == 0) return {true, false};
        if (e.status == 408 || e.status == 429 || e.status >= 500) return {true, true};
        return {false, false};
    } catch (...) {
        return {true, false};
    }
}

Future<void> sendGrade(std::shared_ptr<CbdeApi> api, PendingGrade grade) {
    if (grade.kind == PendingGradeKind::approve) {
        Future<Json> approving =
            api->approveAsSubmitted(grade.caseId, grade.submissionId, grade.templateId, grade.comments);
        co_await std::move(approving);
        co_return;
    }
    if (grade.needsClaim) {
        Future<CaseSubmissionModel> claiming =
            api->patchSubmission(grade.caseId, grade.submissionId, CaseSubmissionStatus::facultyReviewing);
        co_await std::move(claiming);
    }
    Future<Json> storing = api->createAssessment(grade.caseId, grade.submissionId, grade.templateId, grade.responseJson);
    co_await std::move(storing);
}

namespace {

// Whether the server already holds this member's grade of the submission.
Future<bool> gradeAlreadyRecorded(std::shared_ptr<CbdeApi> api, PendingGrade grade, std::string member) {
    try {
        if (grade.kind == PendingGradeKind::approve) {
            Future<CaseSubmissionList> listing = api->listSubmissions(grade.caseId);
            const CaseSubmissionList list = co_await std::move(listing);
            for (const auto& s : list)
                if (s.id == grade.submissionId)
                    co_return s.status == CaseSubmissionStatus::signedOff && s.signedOffBy == member;
            co_return false;
        }
        Future<std::vector<Json>> listing = api->listAssessments(grade.caseId);
        const std::vector<Json> assessments = co_await std::move(listing);
        for (const Json& a : assessments)
            if (a.value("submission_id", "") == grade.submissionId && a.value("kind", "") == "faculty" &&
                a.value("responder_id", "") == member && a.value("response_json", Json::object()) == grade.responseJson)
                co_return true;
    } catch (...) {
        // Unknown: the refusal stands.
    }
    co_return false;
}

}  // namespace

PendingGradeQueue::~PendingGradeQueue() {
    timer_.cancel();
    trigger_.cancel();
    for (auto& w : restoreWaiters_) w.setValue();
}

std::vector<PendingGrade> PendingGradeQueue::build() {
    member_ = ref().watch(currentUserIdProvider);
    storage_ = ref().read(pendingGradeStorageProvider);
    std::weak_ptr<PendingGradeQueue> weak = weak_from_this();
    try {
        if (auto trigger = ref().read(gradeRetryTriggerProvider))
            trigger_ = trigger->signals().listen(
                [weak](const int&) {
                    if (auto self = weak.lock()) self->flush().ignore();
                },
                [](std::exception_ptr) {});
    } catch (...) {
        // Without a monitor the timer and the screens still start passes.
    }
    // A damaged file set aside leaves a fresh one without this member's
    // entry: what is held here is written to it at once.
    std::shared_ptr<LocalDatabase> database;
    std::uint64_t heard = 0;
    try {
        database = ref().read(localDatabaseProvider);
        if (database)
            heard = database->addDamagedFileListener([weak](const platform::DamagedDatabaseReport&) {
                if (auto self = weak.lock()) self->refillFreshFile();
            });
    } catch (...) {
        database.reset();
    }
    std::weak_ptr<LocalDatabase> weakDatabase = database;
    ref().onDispose([weak, weakDatabase, heard] {
        if (auto db = weakDatabase.lock()) db->removeDamagedFileListener(heard);
        if (auto self = weak.lock()) {
            self->timer_.cancel();
            self->trigger_.cancel();
        }
    });
    platform::EventLoop::current().post([weak] {
        if (auto self = weak.lock()) self->restore().ignore();
    });
    return {};
}

Future<void> PendingGradeQueue::awaitRestored() {
    if (restored_ || !mounted()) return platform::makeReadyFuture();
    restoreWaiters_.emplace_back();
    return restoreWaiters_.back().future();
}

Future<void> PendingGradeQueue::restore() {
    auto self = shared_from_this();
    auto wake = [self] {
        self->restored_ = true;
        // This member's outbox speaks for itself, not for the one before.
        self->markUnstored(self->unstored_);
        auto waiters = std::move(self->restoreWaiters_);
        self->restoreWaiters_.clear();
        for (auto& w : waiters) w.setValue();
    };
    if (!member_ || member_->empty() || !storage_) {
        wake();
        co_return;
    }
    std::optional<StoredPendingGrades> stored;
    try {
        Future<StoredPendingGrades> loading = storage_->load(*member_);
        stored = co_await std::move(loading);
    } catch (...) {
        stored.reset();
    }
    if (!mounted()) co_return;
    if (stored) {
        entryRead_ = true;
        unreadable_ = std::move(stored->unreadable);
        std::vector<PendingGrade> next = state();
        for (auto& g : stored->grades) {
            bool known = false;
            for (const auto& n : next) known = known || n.submissionId == g.submissionId;
            if (known) continue;
            g.serial = nextSerial_++;
            next.push_back(std::move(g));
        }
        setState(std::move(next));
    }
    wake();
    retime();
    flush().ignore();
}

Future<bool> PendingGradeQueue::store() {
    auto self = shared_from_this();
    if (!mounted() || !member_ || member_->empty() || !storage_) co_return false;
    if (!entryRead_) {
        // Never written over before it was read: read it now, keeping what
        // is in memory.
        std::optional<StoredPendingGrades> stored;
        try {
            Future<StoredPendingGrades> loading = storage_->load(*member_);
            stored = co_await std::move(loading);
        } catch (...) {
            stored.reset();
        }
        if (!mounted()) co_return false;
        if (!stored) {
            unstored_ = true;
            markUnstored(true);
            co_return false;
        }
        entryRead_ = true;
        unreadable_ = std::move(stored->unreadable);
        std::vector<PendingGrade> next = state();
        for (auto& g : stored->grades) {
            bool known = false;
            for (const auto& n : next) known = known || n.submissionId == g.submissionId;
            if (known) continue;
            g.serial = nextSerial_++;
            next.push_back(std::move(g));
        }
        setState(std::move(next));
    }
    const std::uint64_t mine = ++saveSerial_;
    Future<bool> saving = storage_->save(*member_, state(), unreadable_);
    bool ok = false;
    try {
        ok = co_await std::move(saving);
    } catch (...) {
        ok = false;
    }
    if (!mounted()) co_return ok;
    if (mine == saveSerial_ && unstored_ == ok) {
        unstored_ = !ok;
        markUnstored(unstored_);
    }
    co_return ok;
}

Future<void> PendingGradeQueue::writeOutcomes() {
    auto self = shared_from_this();
    while (outcomesUnwritten_ > 0 && mounted()) {
        outcomesUnwritten_ = 0;
        Future<bool> storing = store();
        co_await std::move(storing);
    }
}

void PendingGradeQueue::refillFreshFile() {
    if (!mounted()) return;
    if (state().empty() && unreadable_.empty()) return;
    // An entry not read yet is read from the copy set aside first.
    store().ignore();
}

void PendingGradeQueue::markUnstored(bool on) {
    try {
        platform::notifier(ref().container(), pendingGradesUnstoredProvider)->setState(on);
    } catch (...) {
    }
}

void PendingGradeQueue::retime() {
    if (!mounted()) return;
    const bool pending = gradeQueueHasPending(state()) || unstored_;
    if (pending && !timer_.isActive()) {
        std::weak_ptr<PendingGradeQueue> weak = weak_from_this();
        timer_ = platform::EventLoop::current().postPeriodic(kRetryInterval, [weak] {
            if (auto self = weak.lock()) self->flush().ignore();
        });
    } else if (!pending) {
        timer_.cancel();
    }
}

void PendingGradeQueue::replace(const PendingGrade& grade) {
    std::vector<PendingGrade> next = state();
    for (auto& g : next)
        if (g.serial == grade.serial) g = grade;
    setState(std::move(next));
}

Future<void> PendingGradeQueue::enqueue(PendingGrade grade) {
    auto self = shared_from_this();
    Future<void> ready = awaitRestored();
    co_await std::move(ready);
    if (!mounted()) throw GradeNotStoredError();
    grade.serial = nextSerial_++;
    if (grade.state == PendingGradeState::sending) grade.state = PendingGradeState::pending;
    std::vector<PendingGrade> next = state();
    std::erase_if(next, [&](const PendingGrade& g) { return g.submissionId == grade.submissionId; });
    next.push_back(std::move(grade));
    setState(std::move(next));
    Future<bool> storing = store();
    const bool ok = co_await std::move(storing);
    retime();
    if (!ok) throw GradeNotStoredError();
}

Future<void> PendingGradeQueue::discard(std::string submissionId) {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    std::vector<PendingGrade> next = state();
    std::erase_if(next, [&](const PendingGrade& g) { return g.submissionId == submissionId; });
    setState(std::move(next));
    retime();
    Future<bool> storing = store();
    co_await std::move(storing);
    retime();
}

Future<void> PendingGradeQueue::flush() {
    if (running_ || !mounted()) co_return;
    auto self = shared_from_this();
    running_ = true;
    // The writes of the pass's outcomes, while the next grades go out.
    std::optional<Future<void>> writing;
    try {
        Future<void> ready = awaitRestored();
        co_await std::move(ready);
        if (mounted() && unstored_) {
            Future<bool> storing = store();
            co_await std::move(storing);
        }
        const std::vector<PendingGrade> snapshot = mounted() ? state() : std::vector<PendingGrade>{};
        std::shared_ptr<CbdeApi> api;
        if (!snapshot.empty()) api = ref().read(cbdeApiProvider);
        for (const PendingGrade& taken : snapshot) {
            if (!mounted()) break;
            if (taken.state != PendingGradeState::pending) continue;
            // Discarded or replaced since the pass began: not this pass's.
            const PendingGrade* current = nullptr;
            for (const auto& g : state())
                if (g.serial == taken.serial) current = &g;
            if (!current) continue;
            PendingGrade sending = *current;
            sending.state = PendingGradeState::sending;
            replace(sending);
            std::exception_ptr failure;
            try {
                Future<void> delivering = sendGrade(api, sending);
                co_await std::move(delivering);
            } catch (...) {
                failure = std::current_exception();
            }
            // An earlier send may have reached the server with its answer
            // lost (the app ended, the connection broke): the server then
            // refuses the copy, and the grade is recorded, not refused.
            if (failure && member_ && mounted()) {
                bool stale = false;
                try {
                    std::rethrow_exception(failure);
                } catch (const CbdeApiException& e) {
                    stale = e.status == 409;
                } catch (...) {
                }
                if (stale) {
                    Future<bool> checking = gradeAlreadyRecorded(api, sending, *member_);
                    if (co_await std::move(checking)) failure = nullptr;
                }
            }
            if (!mounted()) break;
            if (!failure) {
                std::vector<PendingGrade> next = state();
                std::erase_if(next, [&](const PendingGrade& g) { return g.serial == sending.serial; });
                setState(std::move(next));
                try {
                    invalidateGradingSurfaces(ref().container(), sending.caseId, sending.studentId);
                } catch (...) {
                }
            } else {
                const GradeFailureClass kind = classifyGradeFailure(failure);
                PendingGrade after = sending;
                after.attempts += 1;
                if (kind.serverError) after.serverErrors += 1;
                after.state = kind.retryable && after.serverErrors < kServerErrorLimit ? PendingGradeState::pending
                                                                                       : PendingGradeState::conflict;
                try {
                    std::rethrow_exception(failure);
                } catch (const CbdeApiException& e) {
                    after.lastError = e.error;
                } catch (...) {
                }
                replace(after);
            }
            // Every outcome is stored at once: a process ended mid-pass
            // neither sends a delivered grade again nor forgets a failed one.
            // Its write starts now, or as soon as the write before it ends
            // (then holding every outcome known by then); the next grades go
            // out meanwhile. Writes never overlap and each holds the whole
            // list, so none undoes another. An end before an outcome is
            // written loses only that outcome, as it could between a delivery
            // and its write: that grade is sent again and the server's
            // refusal recognised as recorded.
            ++outcomesUnwritten_;
            if (!writing || writing->isReady()) {
                writing = writeOutcomes();
            } else if (outcomesUnwritten_ >= kOutcomesAheadOfTheDevice) {
                Future<void> caughtUp = std::move(*writing);
                writing.reset();
                co_await std::move(caughtUp);
            }
        }
        if (writing) {
            Future<void> last = std::move(*writing);
            writing.reset();
            co_await std::move(last);
        }
    } catch (...) {
        // A pass never fails; what it could not do stays for the next one.
        if (writing) writing->ignore();
    }
    running_ = false;
    if (mounted()) retime();
}

const platform::StateProvider<bool> pendingGradesUnstoredProvider(
    "pendingGradesUnstoredProvider", [](platform::Ref) { return false; }, platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<PendingGradeStorage>> pendingGradeStorageProvider(
    "pendingGradeStorageProvider",
    [](platform::Ref ref) -> std::shared_ptr<PendingGradeStorage> {
        return std::make_shared<DraftStorePendingGradeStorage>(cbdeDraftStoreOf(ref.container()));
    },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<GradeRetryTrigger>> gradeRetryTriggerProvider(
    "gradeRetryTriggerProvider",
    [](platform::Ref) -> std::shared_ptr<GradeRetryTrigger> {
        static std::shared_ptr<GradeRetryTrigger> shared = std::make_shared<ConnectivityRetryTrigger>();
        return shared;
    },
    platform::Lifetime::kept);

const platform::NotifierProvider<PendingGradeQueue> pendingGradeQueueProvider("pendingGradeQueueProvider",
                                                                              platform::Lifetime::kept);

Future<GradeSubmitOutcome> submitGrade(platform::ProviderContainer& container, PendingGrade grade,
                                       std::function<bool()> sheetOpen) {
    platform::ProviderContainer* c = &container;
    const std::optional<std::string> member = platform::read(*c, currentUserIdProvider);
    const std::uint64_t session = sessionGeneration();
    std::shared_ptr<CbdeApi> api = platform::read(*c, cbdeApiProvider);
    std::shared_ptr<PendingGradeStorage> storage = platform::read(*c, pendingGradeStorageProvider);
    std::exception_ptr failure;
    try {
        Future<void> delivering = sendGrade(api, grade);
        co_await std::move(delivering);
    } catch (...) {
        failure = std::current_exception();
    }
    GradeSubmitOutcome outcome;
    if (!failure) {
        invalidateGradingSurfaces(*c, grade.caseId, grade.studentId);
        co_return outcome;
    }
    // A sign-out cancels the request before it ends the session and records
    // whose work it keeps: the member is read once that is done.
    Future<void> turned = nextLoopTurn();
    co_await std::move(turned);
    const GradeFailureClass kind = classifyGradeFailure(failure);
    if (!kind.retryable) {
        outcome.kind = GradeSubmitOutcome::Kind::refused;
        outcome.error = "Something went wrong. Please try again.";
        try {
            std::rethrow_exception(failure);
        } catch (const CbdeApiException& e) {
            if (!e.error.empty()) outcome.error = e.error;
            if (e.status == 409 && e.details && e.details->is_object() && e.details->contains("claimed_by")) {
                const Json& who = (*e.details)["claimed_by"];
                outcome.claimant = who.is_string() ? who.get<std::string>() : who.dump();
                outcome.error = "A colleague is grading this submission. Your grade was not recorded.";
            }
            grade.lastError = e.error;
        } catch (...) {
        }
        if (sheetOpen && sheetOpen()) co_return outcome;
        // Nobody sees the sheet's error any more: the outbox keeps the refusal.
        grade.state = PendingGradeState::conflict;
        grade.attempts = 1;
    } else {
        outcome.kind = GradeSubmitOutcome::Kind::queued;
        grade.state = PendingGradeState::pending;
    }
    // The member's session ended meanwhile: the grade goes to their own
    // stored entry, never to the outbox of whoever is signed in now.
    if (sessionGeneration() != session || platform::read(*c, currentUserIdProvider) != member) {
        Future<bool> keeping = keepForDepartedMember(*c, storage, member, grade);
        const bool kept = co_await std::move(keeping);
        if (!kept && outcome.kind == GradeSubmitOutcome::Kind::queued) outcome.kind = GradeSubmitOutcome::Kind::notStored;
        co_return outcome;
    }
    auto queue = platform::notifier(*c, pendingGradeQueueProvider);
    Future<void> keeping = queue->enqueue(grade);
    try {
        co_await std::move(keeping);
    } catch (...) {
        if (outcome.kind == GradeSubmitOutcome::Kind::queued) outcome.kind = GradeSubmitOutcome::Kind::notStored;
    }
    co_return outcome;
}

std::optional<std::int64_t> toGradeBadgeCount(platform::ProviderContainer& container) {
    const auto summary = platform::read(container, gradingQueueSummaryProvider);
    const GradingQueueResult* value = summary.valueOrNull();
    if (!value || !value->canGrade) return std::nullopt;
    std::int64_t n = value->pendingCount;
    for (const auto& g : platform::read(container, pendingGradeQueueProvider))
        if (g.state != PendingGradeState::conflict) ++n;
    return n;
}

}  // namespace quorvane

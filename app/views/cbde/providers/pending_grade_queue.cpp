#include "app/views/cbde/providers/pending_grade_queue.h"

#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/cbde/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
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
    ref().onDispose([weak] {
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
            Future<bool> storing = store();
            co_await std::move(storing);
        }
    } catch (...) {
        // A pass never fails; what it could not do stays for the next one.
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
    std::shared_ptr<CbdeApi> api = platform::read(*c, cbdeApiProvider);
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
    // Another member signed in meanwhile: their outbox is not this grade's.
    if (platform::read(*c, currentUserIdProvider) != member) {
        if (outcome.kind == GradeSubmitOutcome::Kind::queued) outcome.kind = GradeSubmitOutcome::Kind::notStored;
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

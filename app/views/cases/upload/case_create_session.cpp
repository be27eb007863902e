#include "app/views/cases/upload/case_create_session.h"

#include <cmath>

#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

CasePointerEvents*& appPointerEventsSlot() {
    static CasePointerEvents* events = nullptr;
    return events;
}

// A transaction that began `durationMs` ago.
platform::sentry::Transaction caseCreateTransaction(const char* name, std::int64_t durationMs) {
    auto t = platform::sentry::Sentry::startTransaction(name, "case_create");
    t.setStartTimestamp(platform::sentry::Sentry::now() - std::chrono::milliseconds(durationMs));
    t.setTag("platform", "native");
    return t;
}

}  // namespace

const char* caseCreateEntryName(CaseCreateEntry entry) { return entry == CaseCreateEntry::space ? "space" : "general"; }
const char* caseCreateOutcomeName(CaseCreateOutcome outcome) {
    return outcome == CaseCreateOutcome::created ? "created" : "abandoned";
}

CasePointerEvents* appPointerEvents() { return appPointerEventsSlot(); }
void setAppPointerEvents(CasePointerEvents* events) { appPointerEventsSlot() = events; }

void SentryCaseCreateSessionSink::report(const CaseCreateSessionSummary& s) {
    platform::bestEffort("case create telemetry", [&] {
        auto t = caseCreateTransaction("case_create.session", s.durationMs);
        t.setTag("entry", caseCreateEntryName(s.entry));
        t.setTag("outcome", caseCreateOutcomeName(s.outcome));
        t.setMeasurement("case_create.taps", s.taps, "none");
        t.setMeasurement("case_create.typing_steps", s.typingSteps, "none");
        t.setMeasurement("case_create.sheets", s.sheets, "none");
        t.setMeasurement("case_create.photos", s.photos, "none");
        t.setMeasurement("case_create.duration", static_cast<double>(s.durationMs), "millisecond");
        if (s.timeToSubmitMs)
            t.setMeasurement("case_create.time_to_submit", static_cast<double>(*s.timeToSubmitMs), "millisecond");
        t.finish(s.outcome == CaseCreateOutcome::created ? "ok" : "cancelled");
    });
}

const platform::Provider<std::shared_ptr<CaseCreateSessionSink>> caseCreateSessionSinkProvider(
    "caseCreateSessionSinkProvider",
    [](platform::Ref) -> std::shared_ptr<CaseCreateSessionSink> {
        static const auto sink = std::make_shared<SentryCaseCreateSessionSink>();
        return sink;
    });

void reportCaseUploadSettled(std::int64_t durationMs, int failed, int photos) {
    platform::bestEffort("case upload telemetry", [&] {
        auto t = caseCreateTransaction("case_create.upload", durationMs);
        t.setTag("outcome", failed > 0 ? "some_failed" : "all_uploaded");
        t.setMeasurement("case_create.upload_photos", photos, "none");
        t.setMeasurement("case_create.upload_failed", failed, "none");
        t.setMeasurement("case_create.upload_duration", static_cast<double>(durationMs), "millisecond");
        t.finish(failed > 0 ? "unknown_error" : "ok");
    });
}

// ---------------------------------------------------------------------------

CaseCreateSession::CaseCreateSession(CaseCreateEntry entry, std::shared_ptr<CaseCreateSessionSink> sink)
    : entry_(entry), sink_(std::move(sink)), startedAt_(platform::EventLoop::current().now()) {}

std::shared_ptr<CaseCreateSession> CaseCreateSession::start(CaseCreateEntry entry,
                                                            std::shared_ptr<CaseCreateSessionSink> sink,
                                                            CasePointerEvents* pointers) {
    std::shared_ptr<CaseCreateSession> session(new CaseCreateSession(entry, std::move(sink)));
    if (pointers) {
        std::weak_ptr<CaseCreateSession> weak = session;
        try {
            session->listener_ = pointers->add([weak](const CasePointerEvent& e) {
                if (auto s = weak.lock()) s->onPointer(e);
            });
        } catch (...) {
            session->listener_ = 0;
        }
        if (session->listener_ != 0) session->pointers_ = pointers;
    }
    return session;
}

std::shared_ptr<CaseCreateSession> CaseCreateSession::start(CaseCreateEntry entry,
                                                            std::shared_ptr<CaseCreateSessionSink> sink,
                                                            std::shared_ptr<CasePointerEvents> pointers) {
    CasePointerEvents* raw = pointers ? pointers.get() : appPointerEvents();
    std::shared_ptr<CaseCreateSession> session = start(entry, std::move(sink), raw);
    if (session->listener_ != 0) session->heldPointers_ = std::move(pointers);
    return session;
}

const platform::Provider<std::shared_ptr<CasePointerEvents>> appPointerEventsProvider(
    "appPointerEventsProvider", [](platform::Ref) { return std::shared_ptr<CasePointerEvents>(); },
    platform::Lifetime::kept);

CaseCreateSession::~CaseCreateSession() {
    if (pointers_ && listener_ != 0) platform::bestEffort("case create pointer listener", [&] {
        pointers_->remove(listener_);
    });
}

std::int64_t CaseCreateSession::elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::EventLoop::current().now() - startedAt_)
        .count();
}

void CaseCreateSession::typed() {
    if (typing_) return;
    typing_ = true;
    ++typingSteps_;
}

void CaseCreateSession::endTyping() { typing_ = false; }

std::int64_t CaseCreateSession::submitted() {
    if (!timeToSubmitMs_) timeToSubmitMs_ = elapsedMs();
    return *timeToSubmitMs_;
}

void CaseCreateSession::onPointer(const CasePointerEvent& e) {
    switch (e.kind) {
        case CasePointerEvent::Kind::press:
            presses_[e.pointer] = Press{e.x, e.y, e.at};
            break;
        case CasePointerEvent::Kind::release: {
            auto it = presses_.find(e.pointer);
            if (it == presses_.end()) return;
            const Press press = it->second;
            presses_.erase(it);
            const double distance = std::hypot(e.x - press.x, e.y - press.y);
            if (distance <= kTapSlop && e.at - press.at <= kTapTimeout) ++taps_;
            break;
        }
        case CasePointerEvent::Kind::cancel:
            presses_.erase(e.pointer);
            break;
        case CasePointerEvent::Kind::other:
            break;
    }
}

void CaseCreateSession::finish(bool created) {
    if (finished_) return;
    finished_ = true;
    const std::int64_t duration = elapsedMs();
    auto self = shared_from_this();
    platform::EventLoop::current().postMicrotask([self, created, duration] {
        if (self->pointers_ && self->listener_ != 0) {
            platform::bestEffort("case create pointer listener", [&] { self->pointers_->remove(self->listener_); });
            self->pointers_ = nullptr;
            self->listener_ = 0;
        }
        CaseCreateSessionSummary s;
        s.entry = self->entry_;
        s.outcome = created ? CaseCreateOutcome::created : CaseCreateOutcome::abandoned;
        s.taps = self->taps_;
        s.typingSteps = self->typingSteps_;
        s.sheets = self->sheets_;
        s.photos = self->photos_;
        s.durationMs = duration;
        if (created) s.timeToSubmitMs = self->timeToSubmitMs_;
        platform::bestEffort("case create telemetry", [&] {
            if (self->sink_) self->sink_->report(s);
        });
    });
}

}  // namespace quorvane

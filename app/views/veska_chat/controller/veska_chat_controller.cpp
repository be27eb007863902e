#include "app/views/veska_chat/controller/veska_chat_controller.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/api/ai/ai_api_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_sse_parser.h"
#include "app/services/assistant/veska_turn_timing.h"
#include "app/services/auth/session/session_state.h"
#include "app/utils/unicode_text.h"
#include "app/utils/uuid_text.h"
#include "app/views/veska_chat/controller/veska_turn_writer.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

struct VeskaChatController::StreamRun {
    platform::StreamSubscription subscription;
    platform::Promise<bool> done;
    platform::CancelToken cancel;
    bool stopped = false;
    bool ended = false;
};

namespace {

platform::DateTime veskaNow() { return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()); }

// The token of one turn's stream: stopped by the member, or by the end of
// the session the turn started in, whichever comes first.
platform::CancelToken veskaTurnToken() { return platform::CancelToken::joined(platform::CancelToken(), sessionCancelToken()); }

Message veskaMessage(std::string id, std::string creator, std::string text, MessageType type) {
    Message m;
    m.id = std::move(id);
    m.chatId = kVeskaChatId;
    m.creatorId = std::move(creator);
    m.message = std::move(text);
    m.messageType = type;
    m.createdAt = veskaNow();
    return m;
}

Json veskaUserTurn(const std::string& text) { return Json{{"role", "user"}, {"content", text}}; }

VeskaTurnTiming::FrameHook veskaFrameHook() {
    return [](std::function<void()> afterFrame) {
        platform::EventLoop::current().addPostFrameCallback(std::move(afterFrame));
        return true;
    };
}

Future<void> veskaDelay(platform::Duration delay) {
    platform::Promise<void> promise;
    platform::EventLoop::current().postDelayed(delay, [promise]() mutable { promise.setValue(); });
    return promise.future();
}

// Same keys and values at every level, key order aside; lists in order.
bool veskaDeepEqual(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !veskaDeepEqual(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!veskaDeepEqual(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

template <class V>
VeskaMap<V> mapWith(const VeskaMap<V>& map, const std::string& key, V value) {
    auto copy = std::make_shared<std::map<std::string, V>>(*map);
    copy->insert_or_assign(key, std::move(value));
    return copy;
}

// The same map when the key is absent.
template <class V>
VeskaMap<V> mapWithout(const VeskaMap<V>& map, const std::string& key) {
    if (!map->count(key)) return map;
    auto copy = std::make_shared<std::map<std::string, V>>(*map);
    copy->erase(key);
    return copy;
}

template <class V>
const V* mapFind(const VeskaMap<V>& map, const std::string& key) {
    auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

const std::string* veskaTextField(const Json& entry, const char* key) {
    if (!entry.is_object()) return nullptr;
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

class VeskaHistoryUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

// ---------------------------------------------------------------------------
// Records

std::string VeskaTurnMeta::display() const {
    const std::int64_t ms = elapsed.count() / 1000;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(ms) / 1000.0);
    return label + " · " + seconds + "s";
}

VeskaChatState VeskaChatState::copyWith(Changes c) const {
    VeskaChatState s = *this;
    if (c.messages) s.messages = std::move(*c.messages);
    if (c.isLoading) s.isLoading = *c.isLoading;
    if (c.error) s.error = std::move(c.error);
    if (c.clearError) s.error.reset();
    if (c.sessionId) s.sessionId = std::move(c.sessionId);
    if (c.sessions) s.sessions = std::move(*c.sessions);
    if (c.toolProposals) s.toolProposals = std::move(*c.toolProposals);
    if (c.plans) s.plans = std::move(*c.plans);
    if (c.planIdsByMessage) s.planIdsByMessage = std::move(*c.planIdsByMessage);
    if (c.planFailures) s.planFailures = std::move(*c.planFailures);
    if (c.toolRuns) s.toolRuns = std::move(*c.toolRuns);
    if (c.thinking) s.thinking = std::move(*c.thinking);
    if (c.turnMeta) s.turnMeta = std::move(*c.turnMeta);
    if (c.pinnedCaseId) s.pinnedCaseId = std::move(c.pinnedCaseId);
    if (c.pinnedCaseTitle) s.pinnedCaseTitle = std::move(c.pinnedCaseTitle);
    if (c.clearPinnedCase) {
        s.pinnedCaseId.reset();
        s.pinnedCaseTitle.reset();
    }
    if (c.pendingAiMessageId) s.pendingAiMessageId = std::move(c.pendingAiMessageId);
    if (c.clearPendingAiMessageId) s.pendingAiMessageId.reset();
    return s;
}

VeskaChatState VeskaChatState::fresh(VeskaSessions sessions, VeskaMessageList messages,
                                     std::optional<std::string> sessionId) {
    VeskaChatState s;
    s.messages = std::move(messages);
    s.sessions = sessions ? std::move(sessions) : veskaNoSessions();
    s.sessionId = std::move(sessionId);
    return s;
}

const std::vector<platform::Duration>& veskaAutoTitleDelays() {
    static const std::vector<platform::Duration> delays{
        platform::Duration(0), std::chrono::milliseconds(1500), std::chrono::seconds(4), std::chrono::seconds(10)};
    return delays;
}

// ---------------------------------------------------------------------------
// The controller's plumbing

VeskaChatState VeskaChatController::build() {
    // Keeps the member's id at hand for the moment of a send.
    ref().listen(currentUIDAsyncProvider,
                 [](const platform::AsyncValue<std::string>*, const platform::AsyncValue<std::string>&) {});
    current_ = VeskaChatState{};
    return current_;
}

void VeskaChatController::publish(VeskaChatState next) {
    current_ = next;
    setState(std::move(next));
}

void VeskaChatController::publish(VeskaChatState::Changes changes) { publish(current_.copyWith(std::move(changes))); }

void VeskaChatController::endAnswer(const std::string& answerId, std::optional<std::string> error) {
    if (loadingOwner_ != answerId) return;
    loadingOwner_.reset();
    VeskaChatState::Changes c;
    c.isLoading = false;
    c.clearPendingAiMessageId = true;
    c.error = std::move(error);
    publish(std::move(c));
}

std::shared_ptr<AIService> VeskaChatController::service() const { return ref().read(aiServiceProvider); }

std::optional<std::string> VeskaChatController::memberId() const {
    const platform::AsyncValue<std::string> uid = ref().read(currentUIDAsyncProvider);
    const std::string* id = uid.valueOrNull();
    if (!id || id->empty()) return std::nullopt;
    return *id;
}

VeskaEffort VeskaChatController::chosenEffort() const { return ref().read(veskaEffortProvider); }

void VeskaChatController::dismissError() {
    if (!current_.error) return;
    VeskaChatState::Changes c;
    c.clearError = true;
    publish(std::move(c));
}

// ---------------------------------------------------------------------------
// Writing an answer

std::shared_ptr<VeskaTurnWriter> VeskaChatController::writerFor(const std::string& answerId, platform::WallTime start) {
    std::weak_ptr<VeskaChatController> weak = weak_from_this();
    VeskaTurnWriter::Callbacks callbacks;
    callbacks.publishAnswer = [weak, answerId](const std::string& text) {
        auto self = weak.lock();
        if (!self) return false;
        auto index = self->current_.messages.indexOf(answerId);
        if (!index) return false;
        Message::Changes change;
        change.message = text;
        VeskaChatState::Changes c;
        c.messages = self->current_.messages.withReplaced(*index, self->current_.messages[*index].copyWith(change));
        self->publish(std::move(c));
        return true;
    };
    callbacks.publishThinking = [weak, answerId, start](const std::string& text) {
        if (auto self = weak.lock()) self->recordThinking(answerId, text, start);
    };
    callbacks.onFirstToken = [weak, answerId] {
        if (auto self = weak.lock()) self->closeThinking(answerId);
    };
    callbacks.isMounted = [weak] {
        auto self = weak.lock();
        return self && self->mounted();
    };
    return VeskaTurnWriter::create(std::move(callbacks));
}

void VeskaChatController::recordThinking(const std::string& answerId, const std::string& text,
                                         platform::WallTime start) {
    if (text.empty()) return;
    const VeskaThinkingTrace* trace = mapFind(current_.thinking, answerId);
    VeskaThinkingTrace next = trace ? trace->append(text) : VeskaThinkingTrace(text, start);
    VeskaChatState::Changes c;
    c.thinking = mapWith(current_.thinking, answerId, std::move(next));
    publish(std::move(c));
}

void VeskaChatController::closeThinking(const std::string& answerId) {
    const VeskaThinkingTrace* trace = mapFind(current_.thinking, answerId);
    if (!trace || trace->isClosed()) return;
    VeskaChatState::Changes c;
    c.thinking = mapWith(current_.thinking, answerId, trace->close(platform::EventLoop::current().wallNow()));
    publish(std::move(c));
}

void VeskaChatController::recordTurnMeta(const std::string& answerId, const std::optional<std::string>& label,
                                         platform::WallTime start) {
    if (!label || label->empty()) return;
    VeskaTurnMeta meta{*label, platform::EventLoop::current().wallNow() - start};
    VeskaChatState::Changes c;
    c.turnMeta = mapWith(current_.turnMeta, answerId, std::move(meta));
    publish(std::move(c));
}

VeskaStreamCallbacks VeskaChatController::recordersFor(const std::string& answerId,
                                                       std::shared_ptr<std::optional<std::string>> metaLabel,
                                                       std::function<void(const std::string&)> onThinking) {
    std::weak_ptr<VeskaChatController> weak = weak_from_this();
    VeskaStreamCallbacks callbacks;
    // Of several meta events the last one counts.
    callbacks.onMeta = [metaLabel](const VeskaMetaEvent& event) { *metaLabel = event.label; };
    callbacks.onThinking = std::move(onThinking);
    callbacks.onToolPlan = [weak, answerId](const VeskaPlan& plan) {
        if (auto s = weak.lock()) s->recordToolPlan(answerId, plan);
    };
    callbacks.onToolProposal = [weak, answerId](const VeskaToolProposal& proposal) {
        if (auto s = weak.lock()) s->recordToolProposal(answerId, proposal);
    };
    callbacks.onToolRun = [weak, answerId](const VeskaToolRun& run) {
        if (auto s = weak.lock()) s->recordToolRun(answerId, run);
    };
    return callbacks;
}

Future<bool> VeskaChatController::consumeStream(platform::Stream<std::string> stream,
                                                std::function<bool(const std::string&)> onToken,
                                                platform::CancelToken cancel, std::string answerId) {
    streamingMessageId_ = answerId;
    auto run = std::make_shared<StreamRun>();
    run->cancel = std::move(cancel);
    currentRun_ = run;
    std::weak_ptr<VeskaChatController> weak = weak_from_this();
    // The callbacks hold the run, so a run that a newer turn replaced as the
    // current one still ends and lets its turn finish.
    run->subscription = stream.listen(
        [weak, run, onToken](const std::string& token) {
            auto self = weak.lock();
            if (!self || run->stopped || run->ended) return;
            try {
                if (!onToken(token)) self->finishRun(run, nullptr);
            } catch (...) {
                self->finishRun(run, std::current_exception());
            }
        },
        [weak, run](std::exception_ptr error) {
            if (auto self = weak.lock()) self->finishRun(run, std::move(error));
        },
        [weak, run] {
            if (auto self = weak.lock()) self->finishRun(run, nullptr);
        });
    return run->done.future();
}

void VeskaChatController::finishRun(const std::shared_ptr<StreamRun>& run, std::exception_ptr error) {
    if (run->ended) return;
    run->ended = true;
    if (currentRun_ == run) {
        currentRun_.reset();
        streamingMessageId_.reset();
    }
    run->subscription.cancel();
    if (error)
        run->done.setError(std::move(error));
    else
        run->done.setValue(!run->stopped);
}

// ---------------------------------------------------------------------------
// A turn

Future<void> VeskaChatController::sendMessageStreaming(std::string text) {
    auto self = shared_from_this();
    const std::string trimmed = text::trim(text);
    if (trimmed.empty()) co_return;
    const std::optional<std::string> uid = memberId();
    if (!uid) co_return;
    const VeskaEffort effort = chosenEffort();
    // The turn's requests belong to this session, however long they take.
    const std::uint64_t session = sessionGeneration();
    platform::CancelToken cancel = veskaTurnToken();
    ++epoch_;

    const Message user = veskaMessage(newUuidText(), *uid, trimmed, MessageType::text);
    const Message placeholder = veskaMessage(newUuidText(), kVeskaCreatorId, "", MessageType::ai);
    const std::string answerId = placeholder.id;
    auto timing = std::make_shared<VeskaTurnTiming>(VeskaSurface::general, veskaFrameHook());
    loadingOwner_ = answerId;
    {
        VeskaChatState::Changes c;
        c.messages = current_.messages.withAppended(user).withAppended(placeholder);
        c.isLoading = true;
        c.clearError = true;
        c.pendingAiMessageId = answerId;
        publish(std::move(c));
    }
    timing->markFirstFeedbackAfterFrame();

    std::shared_ptr<AIService> ai = service();
    bool createdSession = false;
    std::optional<std::string> sessionId = current_.sessionId;
    if (!sessionId) {
        auto creating = ai->createChatSession();
        std::optional<std::string> created;
        try {
            created = co_await std::move(creating);
        } catch (...) {
            platform::noteIgnoredFailure("veska session create", std::current_exception());
        }
        if (!mounted()) co_return;
        if (created && !created->empty()) {
            sessionId = created;
            VeskaChatState::Changes c;
            c.sessionId = created;
            publish(std::move(c));
            auto refreshing = refreshSessions();
            (void)refreshing;
            createdSession = true;
        }
    }

    VeskaChatStreamRequest request;
    request.messages = {veskaUserTurn(trimmed)};
    request.idempotencyKey = newUuidText();
    request.effort = veskaEffortWire(effort);
    request.caseId = current_.pinnedCaseId;
    request.sessionId = sessionId;
    const std::string idempotencyKey = request.idempotencyKey;

    auto writer = writerFor(answerId, timing->startedAt());
    currentWriter_ = writer;
    request.cancelToken = cancel;
    auto meta = std::make_shared<std::optional<std::string>>();
    request.callbacks = recordersFor(answerId, meta, [timing, writer](const std::string& piece) {
        timing->mark(kVeskaFirstThinking);
        writer->addThinking(piece);
    });

    auto stream = ai->sendMessageStream(std::move(request));
    auto consuming = consumeStream(
        std::move(stream),
        [timing, writer](const std::string& token) {
            if (token.empty()) return true;
            if (!writer->hasText()) timing->mark(kVeskaFirstToken);
            return writer->addToken(token);
        },
        cancel, answerId);
    std::exception_ptr failure;
    bool notStopped = false;
    try {
        notStopped = co_await std::move(consuming);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) {
        // The member signed out: nothing more of this turn is asked or shown.
        writer->dispose();
        co_return;
    }
    writer->flush();

    if (!failure && !notStopped) {
        endAnswer(answerId);
    } else if (!failure) {
        recordTurnMeta(answerId, *meta, timing->startedAt());
        endAnswer(answerId);
        timing->finish(true);
        if (createdSession && sessionId) {
            auto titling = awaitAutoTitle(*sessionId);
            (void)titling;
        }
    } else if (writer->hasText()) {
        endAnswer(answerId, kVeskaStreamInterrupted);
    } else {
        auto fallingBack = answerPlaceholderViaSync(answerId, idempotencyKey, sessionId, trimmed, session);
        const auto answered = co_await std::move(fallingBack);
        if (!mounted()) {
            writer->dispose();
            co_return;
        }
        if (answered && createdSession && sessionId) {
            auto titling = awaitAutoTitle(*sessionId);
            (void)titling;
        }
    }

    writer->dispose();
    if (currentWriter_ == writer) currentWriter_.reset();
    closeThinking(answerId);
    timing->finish(writer->hasText());
}

std::string VeskaChatController::extractAiContent(const Json& response) {
    if (response.is_object()) {
        auto outer = response.find("response");
        if (outer != response.end() && outer->is_object()) {
            auto choices = outer->find("choices");
            if (choices != outer->end() && choices->is_array() && !choices->empty() && (*choices)[0].is_object()) {
                const Json& first = (*choices)[0];
                auto message = first.find("message");
                if (message != first.end() && message->is_object()) {
                    auto content = message->find("content");
                    if (content != message->end() && content->is_string()) return content->get<std::string>();
                }
            }
        }
    }
    return kVeskaWrongShape;
}

void VeskaChatController::fillPlaceholder(const std::string& answerId, const std::string& text) {
    VeskaChatState::Changes c;
    if (auto index = current_.messages.indexOf(answerId)) {
        Message::Changes change;
        change.message = text;
        c.messages = current_.messages.withReplaced(*index, current_.messages[*index].copyWith(change));
    } else {
        c.messages = current_.messages.withAppended(veskaMessage(answerId, kVeskaCreatorId, text, MessageType::ai));
    }
    publish(std::move(c));
}

Future<bool> VeskaChatController::answerPlaceholderViaSync(std::string answerId, std::string idempotencyKey,
                                                           std::optional<std::string> sessionId, std::string text,
                                                           std::uint64_t session) {
    auto self = shared_from_this();
    auto ai = service();
    auto sending = ai->sendMessage(idempotencyKey, {veskaUserTurn(text)}, sessionId, session);
    std::optional<Json> response;
    try {
        response = co_await std::move(sending);
    } catch (...) {
        platform::noteIgnoredFailure("veska answer without streaming", std::current_exception());
    }
    if (!mounted()) co_return false;
    if (response) {
        fillPlaceholder(answerId, extractAiContent(*response));
        endAnswer(answerId);
        co_return true;
    }
    fillPlaceholder(answerId, kVeskaSyncFailed);
    endAnswer(answerId, kVeskaFailedResponse);
    co_return false;
}

Future<void> VeskaChatController::stopGenerating() {
    if (!currentRun_) co_return;
    if (currentWriter_) currentWriter_->flush();
    auto run = std::move(currentRun_);
    currentRun_.reset();
    run->stopped = true;
    run->cancel.cancel("stopped_by_user");
    run->subscription.cancel();
    finishRun(run, nullptr);

    const std::optional<std::string> target =
        current_.pendingAiMessageId ? current_.pendingAiMessageId : streamingMessageId_;
    VeskaChatState::Changes c;
    if (target) {
        if (auto index = current_.messages.indexOf(*target)) {
            const Message& answer = current_.messages[*index];
            if (!answer.message.empty()) {
                Message::Changes change;
                change.message = answer.message + kVeskaStoppedMarker;
                c.messages = current_.messages.withReplaced(*index, answer.copyWith(change));
            }
        }
    }
    c.isLoading = false;
    c.clearPendingAiMessageId = true;
    loadingOwner_.reset();
    publish(std::move(c));
}

// ---------------------------------------------------------------------------
// Sessions and history

Future<void> VeskaChatController::refreshSessions() {
    auto self = shared_from_this();
    auto ai = service();
    auto reading = ai->getChatSessions();
    try {
        auto sessions = co_await std::move(reading);
        VeskaChatState::Changes c;
        c.sessions = std::make_shared<const std::vector<Json>>(std::move(sessions));
        publish(std::move(c));
    } catch (...) {
        platform::noteIgnoredFailure("veska session list", std::current_exception());
    }
}

bool VeskaChatController::userActedSince(std::uint64_t epochThen) const {
    return epoch_ != epochThen || !current_.messages.empty() || current_.sessionId.has_value();
}

VeskaMessageList VeskaChatController::convertBackendMessages(const std::vector<Json>& entries) const {
    std::vector<Message> out;
    out.reserve(entries.size());
    for (const Json& entry : entries) {
        const std::string* id = veskaTextField(entry, "id");
        const std::string* content = veskaTextField(entry, "content");
        const std::string* created = veskaTextField(entry, "createdAt");
        if (!id || !content || !created) throw VeskaHistoryUnreadable("persisted message without id, content or time");
        auto at = platform::DateTime::parse(*created);
        if (!at) throw VeskaHistoryUnreadable("persisted message with an unreadable time");
        const std::string* role = veskaTextField(entry, "role");
        const bool fromMember = role && *role == "user";
        std::string creator = kVeskaCreatorId;
        if (fromMember) creator = memberId().value_or("unknown-user");
        Message m = veskaMessage(*id, std::move(creator), *content, fromMember ? MessageType::text : MessageType::ai);
        m.createdAt = *at;
        out.push_back(std::move(m));
    }
    return VeskaMessageList(std::move(out));
}

Future<void> VeskaChatController::loadChatHistory(bool restoreLastSession) {
    auto self = shared_from_this();
    const std::uint64_t epochThen = epoch_;
    auto ai = service();
    try {
        auto reading = ai->getChatSessions();
        auto list = co_await std::move(reading);
        if (!mounted()) co_return;
        VeskaSessions sessions = std::make_shared<const std::vector<Json>>(std::move(list));
        if (!sessions->empty() && restoreLastSession && !userActedSince(epochThen)) {
            const std::string* id = veskaTextField(sessions->front(), "id");
            if (!id) throw VeskaHistoryUnreadable("latest session without an id");
            const std::string restored = *id;
            auto loading = ai->getChatMessages(restored, 50, 0);
            auto entries = co_await std::move(loading);
            if (!mounted()) co_return;
            VeskaMessageList messages = convertBackendMessages(entries);
            VeskaChatState::Changes c;
            c.sessions = sessions;
            if (!userActedSince(epochThen)) {
                c.sessionId = restored;
                c.messages = std::move(messages);
                c.clearError = true;
            }
            publish(std::move(c));
        } else {
            VeskaChatState::Changes c;
            c.sessions = sessions;
            c.clearError = !userActedSince(epochThen);
            publish(std::move(c));
        }
    } catch (...) {
        platform::noteIgnoredFailure("veska history", std::current_exception());
        if (!userActedSince(epochThen)) {
            VeskaChatState::Changes c;
            c.error = std::string(kVeskaFailedHistory);
            publish(std::move(c));
        }
    }
}

Future<void> VeskaChatController::loadChatHistoryIfNeeded(bool restoreLastSession) {
    auto self = shared_from_this();
    if (!historyLoaded_) {
        historyLoaded_ = true;
        auto loading = loadChatHistory(restoreLastSession);
        co_await std::move(loading);
    } else {
        auto refreshing = refreshSessions();
        co_await std::move(refreshing);
    }
}

Future<void> VeskaChatController::retryHistoryLoad() {
    auto self = shared_from_this();
    if (retryingHistory_) co_return;
    const std::optional<std::string> error = current_.error;
    const std::optional<std::string> failed = failedSessionId_;
    retryingHistory_ = true;
    if (error == kVeskaFailedHistory) {
        auto loading = loadChatHistory(true);
        co_await std::move(loading);
    } else if (error == kVeskaFailedConversation && failed) {
        auto switching = switchSession(*failed);
        co_await std::move(switching);
    }
    retryingHistory_ = false;
}

Future<void> VeskaChatController::switchSession(std::string sessionId) {
    auto self = shared_from_this();
    // A session without an id opens nothing.
    if (sessionId.empty() || current_.sessionId == sessionId) co_return;
    const std::uint64_t mine = ++epoch_;
    auto ai = service();
    try {
        auto loading = ai->getChatMessages(sessionId, 50, 0);
        auto entries = co_await std::move(loading);
        VeskaMessageList messages = convertBackendMessages(entries);
        if (epoch_ != mine) co_return;
        failedSessionId_.reset();
        publish(VeskaChatState::fresh(current_.sessions, std::move(messages), sessionId));
    } catch (...) {
        platform::noteIgnoredFailure("veska session switch", std::current_exception());
        if (epoch_ == mine) {
            failedSessionId_ = sessionId;
            VeskaChatState::Changes c;
            c.error = std::string(kVeskaFailedConversation);
            publish(std::move(c));
        }
    }
}

void VeskaChatController::startNewChat() {
    ++epoch_;
    publish(VeskaChatState::fresh(current_.sessions));
}

Future<bool> VeskaChatController::renameSession(std::string sessionId, std::string title) {
    auto self = shared_from_this();
    const std::string trimmed = text::trim(title);
    if (trimmed.empty() || sessionId.empty()) co_return false;
    ++titleWatch_;
    auto ai = service();
    auto renaming = ai->renameChatSession(sessionId, trimmed);
    bool accepted = false;
    try {
        accepted = co_await std::move(renaming);
    } catch (...) {
        platform::noteIgnoredFailure("veska session rename", std::current_exception());
    }
    if (!accepted) co_return false;
    auto sessions = std::make_shared<std::vector<Json>>(*current_.sessions);
    for (Json& s : *sessions)
        if (veskaSessionIdOf(s) == sessionId) s["title"] = trimmed;
    VeskaChatState::Changes c;
    c.sessions = std::move(sessions);
    publish(std::move(c));
    co_return true;
}

Future<void> VeskaChatController::deleteSession(std::string sessionId) {
    auto self = shared_from_this();
    // Without an id there is nothing to delete (the collection is not it).
    if (sessionId.empty()) co_return;
    auto ai = service();
    auto deleting = ai->deleteChatSession(sessionId);
    bool accepted = false;
    try {
        accepted = co_await std::move(deleting);
    } catch (...) {
        platform::noteIgnoredFailure("veska session delete", std::current_exception());
    }
    if (!accepted) co_return;
    ++epoch_;
    auto sessions = std::make_shared<std::vector<Json>>();
    for (const Json& s : *current_.sessions)
        if (veskaSessionIdOf(s) != sessionId) sessions->push_back(s);
    if (current_.sessionId == sessionId) {
        publish(VeskaChatState::fresh(std::move(sessions)));
    } else {
        VeskaChatState::Changes c;
        c.sessions = std::move(sessions);
        publish(std::move(c));
    }
}

std::optional<std::string> VeskaChatController::titleInList(const std::string& sessionId) const {
    for (const Json& s : *current_.sessions) {
        if (veskaSessionIdOf(s) != sessionId) continue;
        const std::string* title = veskaTextField(s, "title");
        if (!title) return std::nullopt;
        return *title;
    }
    return std::nullopt;
}

Future<void> VeskaChatController::awaitAutoTitle(std::string sessionId) {
    auto self = shared_from_this();
    const std::uint64_t watch = titleWatch_;
    auto ai = service();
    for (platform::Duration delay : veskaAutoTitleDelays()) {
        if (delay.count() > 0) {
            auto waiting = veskaDelay(delay);
            co_await std::move(waiting);
        }
        if (titleWatch_ != watch || !mounted()) co_return;
        try {
            auto reading = ai->getChatSessions();
            auto list = co_await std::move(reading);
            VeskaChatState::Changes c;
            c.sessions = std::make_shared<const std::vector<Json>>(std::move(list));
            publish(std::move(c));
        } catch (...) {
            platform::noteIgnoredFailure("veska automatic title", std::current_exception());
            co_return;
        }
        if (titleWatch_ != watch) co_return;
        const std::optional<std::string> title = titleInList(sessionId);
        if (!title || text::isBlank(*title)) continue;
        if (*title != kVeskaDefaultSessionTitle && *title != kVeskaNewSessionTitle) co_return;
    }
}

// ---------------------------------------------------------------------------
// Tools, plans and the pinned case

void VeskaChatController::recordToolProposal(const std::string& answerId, const VeskaToolProposal& proposal) {
    if (proposal.tool.empty()) return;
    const std::vector<VeskaToolProposal>* listed = mapFind(current_.toolProposals, answerId);
    if (listed) {
        for (const auto& p : *listed) {
            if (proposal.confirmationToken) {
                if (p.confirmationToken == proposal.confirmationToken) return;
            } else if (!p.confirmationToken && p.tool == proposal.tool &&
                       veskaDeepEqual(p.arguments, proposal.arguments)) {
                return;
            }
        }
    }
    std::vector<VeskaToolProposal> next = listed ? *listed : std::vector<VeskaToolProposal>{};
    next.push_back(proposal);
    VeskaChatState::Changes c;
    c.toolProposals = mapWith(current_.toolProposals, answerId, std::move(next));
    publish(std::move(c));
}

void VeskaChatController::recordToolRun(const std::string& answerId, const VeskaToolRun& run) {
    if (run.tool.empty()) return;
    const std::vector<VeskaToolRun>* listed = mapFind(current_.toolRuns, answerId);
    if (listed)
        for (const auto& r : *listed)
            if (r.tool == run.tool && veskaDeepEqual(r.arguments, run.arguments)) return;
    std::vector<VeskaToolRun> next = listed ? *listed : std::vector<VeskaToolRun>{};
    next.push_back(run);
    VeskaChatState::Changes c;
    c.toolRuns = mapWith(current_.toolRuns, answerId, std::move(next));
    publish(std::move(c));
}

void VeskaChatController::recordToolPlan(const std::string& answerId, const VeskaPlan& plan) {
    const VeskaPlan* known = mapFind(current_.plans, plan.planId);
    VeskaChatState::Changes c;
    c.plans = mapWith(current_.plans, plan.planId, plan.copyWith(known ? known->revision + 1 : 0));
    const std::vector<std::string>* ids = mapFind(current_.planIdsByMessage, answerId);
    if (!ids || std::find(ids->begin(), ids->end(), plan.planId) == ids->end()) {
        std::vector<std::string> next = ids ? *ids : std::vector<std::string>{};
        next.push_back(plan.planId);
        c.planIdsByMessage = mapWith(current_.planIdsByMessage, answerId, std::move(next));
    }
    c.planFailures = mapWithout(current_.planFailures, plan.planId);
    publish(std::move(c));
}

bool VeskaChatController::applyPlanOutcome(const std::string& planId, const VeskaPlanOutcome& outcome) {
    VeskaChatState::Changes c;
    if (const auto* ok = std::get_if<VeskaPlanOk>(&outcome)) {
        const VeskaPlan* known = mapFind(current_.plans, ok->plan.planId);
        c.plans = mapWith(current_.plans, ok->plan.planId, ok->plan.copyWith(known ? known->revision + 1 : 1));
        c.planFailures = mapWithout(current_.planFailures, ok->plan.planId);
        publish(std::move(c));
        return true;
    }
    if (const auto* dropped = std::get_if<VeskaPlanDropped>(&outcome)) {
        c.plans = mapWithout(current_.plans, planId);
        bool listed = false;
        for (const auto& [answer, ids] : *current_.planIdsByMessage)
            if (std::find(ids.begin(), ids.end(), planId) != ids.end()) listed = true;
        if (listed) {
            auto byMessage = std::make_shared<std::map<std::string, std::vector<std::string>>>(*current_.planIdsByMessage);
            for (auto& [answer, ids] : *byMessage) std::erase(ids, planId);
            c.planIdsByMessage = std::move(byMessage);
        }
        c.planFailures = mapWithout(current_.planFailures, planId);
        c.error = dropped->message;
        publish(std::move(c));
        return false;
    }
    const auto& refused = std::get<VeskaPlanRefused>(outcome);
    c.planFailures = mapWith(current_.planFailures, planId, refused.message);
    publish(std::move(c));
    return false;
}

Future<bool> VeskaChatController::settlePlanOutcome(std::string planId, VeskaPlanOutcome outcome) {
    auto self = shared_from_this();
    if (const auto* refused = std::get_if<VeskaPlanRefused>(&outcome); refused && refused->refetch) {
        auto plans = ref().read(aiPlansApiProvider);
        if (!mounted()) co_return false;
        auto rereading = plans->get(planId);
        const auto fresh = co_await std::move(rereading);
        if (!mounted()) co_return false;
        if (std::holds_alternative<VeskaPlanOk>(fresh)) co_return applyPlanOutcome(planId, fresh);
    }
    co_return applyPlanOutcome(planId, outcome);
}

Future<VeskaToolResult> VeskaChatController::runTool(std::string tool, Json arguments,
                                                     std::optional<std::string> confirmationToken) {
    auto tools = ref().read(aiToolsApiProvider);
    return tools->execute(std::move(tool), std::move(arguments), std::move(confirmationToken));
}

Future<bool> VeskaChatController::advancePlan(std::string planId) {
    auto self = shared_from_this();
    const VeskaPlan* plan = mapFind(current_.plans, planId);
    if (!plan) co_return false;
    std::optional<std::string> token;
    if (plan->step) token = plan->step->confirmationToken;
    auto plans = ref().read(aiPlansApiProvider);
    auto advancing = plans->advance(planId, token);
    auto outcome = co_await std::move(advancing);
    auto settling = settlePlanOutcome(planId, std::move(outcome));
    co_return co_await std::move(settling);
}

Future<bool> VeskaChatController::advancePlanStep(std::string planId, std::string stepKey) {
    auto self = shared_from_this();
    const VeskaPlan* plan = mapFind(current_.plans, planId);
    if (!plan) co_return false;
    if (plan->step && plan->step->key == stepKey) {
        auto advancing = advancePlan(planId);
        co_return co_await std::move(advancing);
    }
    auto plans = ref().read(aiPlansApiProvider);
    auto rereading = plans->get(planId);
    const auto fresh = co_await std::move(rereading);
    if (mounted()) applyPlanOutcome(planId, fresh);
    co_return false;
}

Future<bool> VeskaChatController::cancelPlan(std::string planId) {
    auto self = shared_from_this();
    auto plans = ref().read(aiPlansApiProvider);
    auto cancelling = plans->cancel(planId);
    auto outcome = co_await std::move(cancelling);
    auto settling = settlePlanOutcome(planId, std::move(outcome));
    co_return co_await std::move(settling);
}

Future<bool> VeskaChatController::resumePlan(std::string planId) {
    auto self = shared_from_this();
    auto plans = ref().read(aiPlansApiProvider);
    auto resuming = plans->resume(planId);
    auto outcome = co_await std::move(resuming);
    auto settling = settlePlanOutcome(planId, std::move(outcome));
    co_return co_await std::move(settling);
}

void VeskaChatController::pinCase(std::string caseId, std::string caseTitle) {
    const std::string id = text::trim(caseId);
    if (id.empty() || current_.pinnedCaseId == id) return;
    VeskaChatState::Changes c;
    c.pinnedCaseId = id;
    c.pinnedCaseTitle = text::trim(caseTitle);
    publish(std::move(c));
}

void VeskaChatController::unpinCase() {
    if (!current_.pinnedCaseId) return;
    VeskaChatState::Changes c;
    c.clearPinnedCase = true;
    publish(std::move(c));
}

// ---------------------------------------------------------------------------
// Regenerating the last answer

void VeskaChatController::dropPlaceholder(const std::string& placeholderId) {
    VeskaChatState::Changes c;
    if (auto index = current_.messages.indexOf(placeholderId)) c.messages = current_.messages.without(*index);
    c.thinking = mapWithout(current_.thinking, placeholderId);
    publish(std::move(c));
}

void VeskaChatController::restoreReplacedAnswer(const std::string& placeholderId, const std::optional<Message>& replaced,
                                                const std::optional<VeskaTurnMeta>& replacedMeta,
                                                std::uint64_t epochThen) {
    // Another conversation took over meanwhile: the old answer is not its own.
    if (epoch_ != epochThen) {
        dropPlaceholder(placeholderId);
        return;
    }
    VeskaChatState::Changes c;
    VeskaMessageList messages = current_.messages;
    if (auto index = messages.indexOf(placeholderId)) messages = messages.without(*index);
    if (replaced && !messages.find(replaced->id)) {
        messages = messages.withAppended(*replaced);
        if (replacedMeta) c.turnMeta = mapWith(current_.turnMeta, replaced->id, *replacedMeta);
    }
    c.messages = std::move(messages);
    c.thinking = mapWithout(current_.thinking, placeholderId);
    publish(std::move(c));
}

Future<std::optional<std::string>> VeskaChatController::resolveLastPersistedMessageId(std::string sessionId,
                                                                                     std::string role) {
    auto self = shared_from_this();
    auto ai = service();
    std::optional<std::string> found;
    std::optional<std::vector<Json>> previous;
    for (int page = 0; page < kPersistedPageLimit; ++page) {
        auto reading = ai->getChatMessages(sessionId, kPersistedPageSize, page * kPersistedPageSize);
        auto entries = co_await std::move(reading);
        if (!mounted()) co_return std::nullopt;
        // A server that ignores the offset answers the same page again.
        if (previous && *previous == entries) break;
        for (const Json& e : entries) {
            const std::string* r = veskaTextField(e, "role");
            const std::string* id = veskaTextField(e, "id");
            if (r && id && *r == role) found = *id;
        }
        if (static_cast<int>(entries.size()) < kPersistedPageSize) break;
        previous = std::move(entries);
    }
    co_return found;
}

Future<void> VeskaChatController::regenerateLastResponse(std::optional<VeskaEffort> effort) {
    auto self = shared_from_this();
    const VeskaMessageList messages = current_.messages;
    if (messages.empty()) co_return;
    std::optional<std::size_t> memberIndex;
    std::optional<std::size_t> replaceIndex;
    for (std::size_t i = messages.size(); i > 0; --i) {
        const Message& m = messages[i - 1];
        if (m.messageType == MessageType::ai) {
            replaceIndex = i - 1;
        } else if (m.messageType == MessageType::text) {
            memberIndex = i - 1;
            break;
        }
    }
    if (!memberIndex) co_return;
    const std::string question = messages[*memberIndex].message;
    std::optional<VeskaEffort> effective = effort;
    const VeskaEffort chosen = chosenEffort();
    if (!effective && chosen != VeskaEffort::auto_) effective = chosen;

    const std::uint64_t epochThen = epoch_;
    const std::uint64_t session = sessionGeneration();
    platform::CancelToken cancel = veskaTurnToken();
    const Message placeholder = veskaMessage(newUuidText(), kVeskaCreatorId, "", MessageType::ai);
    const std::string newId = placeholder.id;
    std::optional<Message> replaced;
    std::optional<VeskaTurnMeta> replacedMeta;
    {
        VeskaMessageList list = messages;
        VeskaMap<VeskaTurnMeta> meta = current_.turnMeta;
        if (replaceIndex) {
            replaced = list[*replaceIndex];
            list = list.without(*replaceIndex);
            if (const VeskaTurnMeta* m = mapFind(meta, replaced->id)) {
                replacedMeta = *m;
                meta = mapWithout(meta, replaced->id);
            }
        }
        loadingOwner_ = newId;
        VeskaChatState::Changes c;
        c.messages = list.withAppended(placeholder);
        c.turnMeta = std::move(meta);
        c.isLoading = true;
        c.clearError = true;
        c.pendingAiMessageId = newId;
        publish(std::move(c));
    }
    const std::optional<std::string> sessionId = current_.sessionId;
    auto ai = service();
    auto failRestoring = [&] {
        restoreReplacedAnswer(newId, replaced, replacedMeta, epochThen);
        endAnswer(newId, kVeskaFailedRegenerate);
    };

    // Road A: the server's regenerate endpoint.
    if (sessionId && !effective) {
        std::optional<std::string> memberMessageId;
        bool failed = false;
        try {
            auto looking = resolveLastPersistedMessageId(*sessionId, "user");
            memberMessageId = co_await std::move(looking);
        } catch (...) {
            platform::noteIgnoredFailure("veska persisted question", std::current_exception());
            failed = true;
        }
        if (!mounted()) co_return;
        if (!failed && memberMessageId) {
            auto regenerating = ai->regenerateMessage(*memberMessageId, session);
            std::optional<Json> result;
            try {
                result = co_await std::move(regenerating);
            } catch (...) {
                platform::noteIgnoredFailure("veska regenerate", std::current_exception());
            }
            if (!mounted()) co_return;
            if (result) {
                if (auto index = current_.messages.indexOf(newId)) {
                    Message::Changes change;
                    change.message = extractAiContent(*result);
                    VeskaChatState::Changes c;
                    c.messages = current_.messages.withReplaced(*index, current_.messages[*index].copyWith(change));
                    publish(std::move(c));
                    endAnswer(newId);
                }
                co_return;
            }
            failed = true;
        }
        if (failed) {
            failRestoring();
            co_return;
        }
    }

    // Road B: streamed.
    std::optional<std::string> target;
    if (sessionId && effective) {
        bool failed = false;
        try {
            auto looking = resolveLastPersistedMessageId(*sessionId, "assistant");
            target = co_await std::move(looking);
        } catch (...) {
            platform::noteIgnoredFailure("veska persisted answer", std::current_exception());
            failed = true;
        }
        if (!mounted()) co_return;
        if (failed) {
            failRestoring();
            co_return;
        }
    }

    VeskaChatStreamRequest request;
    request.messages = {veskaUserTurn(question)};
    request.idempotencyKey = newUuidText();
    request.effort = veskaEffortWire(effective ? *effective : chosen);
    request.sessionId = sessionId;
    request.caseId = current_.pinnedCaseId;
    request.regenerateOf = target;
    const std::string idempotencyKey = request.idempotencyKey;

    const platform::WallTime start = platform::EventLoop::current().wallNow();
    auto writer = writerFor(newId, start);
    currentWriter_ = writer;
    request.cancelToken = cancel;
    auto meta = std::make_shared<std::optional<std::string>>();
    request.callbacks = recordersFor(newId, meta, [writer](const std::string& piece) { writer->addThinking(piece); });
    auto stream = ai->sendMessageStream(std::move(request));
    auto consuming = consumeStream(
        std::move(stream),
        [writer](const std::string& token) { return token.empty() || writer->addToken(token); }, cancel, newId);
    std::exception_ptr failure;
    try {
        auto ended = co_await std::move(consuming);
        (void)ended;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) {
        writer->dispose();
        co_return;
    }
    writer->flush();
    writer->dispose();
    if (currentWriter_ == writer) currentWriter_.reset();

    if (!failure) {
        closeThinking(newId);
        recordTurnMeta(newId, *meta, start);
        endAnswer(newId);
        co_return;
    }
    if (writer->hasText()) {
        closeThinking(newId);
        endAnswer(newId, kVeskaStreamInterrupted);
        co_return;
    }
    if (target) {
        failRestoring();
        co_return;
    }
    dropPlaceholder(newId);
    auto sending = ai->sendMessage(idempotencyKey, {veskaUserTurn(question)}, sessionId, session);
    std::optional<Json> response;
    try {
        response = co_await std::move(sending);
    } catch (...) {
        platform::noteIgnoredFailure("veska regenerate without streaming", std::current_exception());
    }
    if (!mounted()) co_return;
    if (response) {
        VeskaChatState::Changes c;
        c.messages =
            current_.messages.withAppended(veskaMessage(newUuidText(), kVeskaCreatorId, extractAiContent(*response),
                                                        MessageType::ai));
        publish(std::move(c));
        endAnswer(newId);
        co_return;
    }
    failRestoring();
}

// ---------------------------------------------------------------------------
// Cells

const platform::NotifierProvider<VeskaChatController> veskaChatControllerProvider("veskaChatControllerProvider");

const platform::Provider<bool> veskaIsProcessingProvider(
    "veskaIsProcessingProvider",
    [](platform::Ref ref) { return ref.watch(veskaChatControllerProvider).isLoading; },
    platform::Lifetime::autoDispose);

}  // namespace quorvane

#pragma once
// The one owner of the member's conversation with Veska: the messages, the
// session list, and what the answer stream attaches to each answer
// (thinking, tool proposals and runs, plans, the meta line). A turn shows
// the member's message and an empty answer at once, creates the session
// when there is none, streams the answer through the turn writer, stops on
// request and falls back to one request without streaming when the stream
// fails before any text. Sessions (history, switch, rename, delete, the
// automatic title), tools and plans, the pinned case and regenerating the
// last answer live here too.
//
// Records are replaced, never changed: a list or map that did not change is
// the same shared object in the next record.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/ai/veska_effort.h"
#include "app/models/ai/veska_plan.h"
#include "app/models/ai/veska_thinking_trace.h"
#include "app/models/ai/veska_tool.h"
#include "app/views/veska_chat/components/veska_session_summary.h"
#include "app/views/veska_chat/controller/veska_message_list.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

class AIService;
class VeskaTurnWriter;
struct VeskaStreamCallbacks;

inline constexpr const char* kVeskaChatId = "veska-chat";
inline constexpr const char* kVeskaCreatorId = "veska-ai";
inline constexpr const char* kVeskaDefaultSessionTitle = "Veska Chat Session";
inline constexpr const char* kVeskaNewSessionTitle = "New Chat Session";

inline constexpr const char* kVeskaStreamInterrupted = "Stream interrupted";
inline constexpr const char* kVeskaFailedResponse = "Failed to get AI response";
inline constexpr const char* kVeskaFailedRegenerate = "Failed to regenerate response";
inline constexpr const char* kVeskaFailedHistory = "Failed to load chat history";
inline constexpr const char* kVeskaFailedConversation = "Failed to load conversation";
inline constexpr const char* kVeskaWrongShape =
    "I apologize, but I'm having trouble processing your request right now.";
inline constexpr const char* kVeskaSyncFailed =
    "I apologize, but I'm having trouble processing your request right now. Please try again in a moment.";
inline constexpr const char* kVeskaStoppedMarker = "\n\n_[Stopped]_";

template <class V>
using VeskaMap = std::shared_ptr<const std::map<std::string, V>>;

// The meta line of one answer.
struct VeskaTurnMeta {
    std::string label;
    platform::Duration elapsed{0};
    // "Balanced · 12.3s".
    std::string display() const;
    bool operator==(const VeskaTurnMeta&) const = default;
};

struct VeskaChatState {
    VeskaMessageList messages;
    bool isLoading = false;
    std::optional<std::string> error;
    std::optional<std::string> sessionId;
    VeskaSessions sessions = veskaNoSessions();
    VeskaMap<std::vector<VeskaToolProposal>> toolProposals = emptyMap<std::vector<VeskaToolProposal>>();
    VeskaMap<VeskaPlan> plans = emptyMap<VeskaPlan>();
    VeskaMap<std::vector<std::string>> planIdsByMessage = emptyMap<std::vector<std::string>>();
    VeskaMap<std::string> planFailures = emptyMap<std::string>();
    VeskaMap<std::vector<VeskaToolRun>> toolRuns = emptyMap<std::vector<VeskaToolRun>>();
    VeskaMap<VeskaThinkingTrace> thinking = emptyMap<VeskaThinkingTrace>();
    VeskaMap<VeskaTurnMeta> turnMeta = emptyMap<VeskaTurnMeta>();
    std::optional<std::string> pinnedCaseId;
    std::optional<std::string> pinnedCaseTitle;
    std::optional<std::string> pendingAiMessageId;

    struct Changes {
        std::optional<VeskaMessageList> messages;
        std::optional<bool> isLoading;
        std::optional<std::string> error;
        std::optional<std::string> sessionId;
        std::optional<VeskaSessions> sessions;
        std::optional<VeskaMap<std::vector<VeskaToolProposal>>> toolProposals;
        std::optional<VeskaMap<VeskaPlan>> plans;
        std::optional<VeskaMap<std::vector<std::string>>> planIdsByMessage;
        std::optional<VeskaMap<std::string>> planFailures;
        std::optional<VeskaMap<std::vector<VeskaToolRun>>> toolRuns;
        std::optional<VeskaMap<VeskaThinkingTrace>> thinking;
        std::optional<VeskaMap<VeskaTurnMeta>> turnMeta;
        std::optional<std::string> pinnedCaseId;
        std::optional<std::string> pinnedCaseTitle;
        std::optional<std::string> pendingAiMessageId;
        bool clearError = false;
        bool clearPendingAiMessageId = false;
        bool clearPinnedCase = false;
    };
    VeskaChatState copyWith(Changes changes) const;
    // A new conversation: the given messages and session, the session list
    // carried over, everything else at its start.
    static VeskaChatState fresh(VeskaSessions sessions, VeskaMessageList messages = {},
                                std::optional<std::string> sessionId = std::nullopt);

    template <class V>
    static const VeskaMap<V>& emptyMap() {
        static const VeskaMap<V> none = std::make_shared<const std::map<std::string, V>>();
        return none;
    }
};

class VeskaChatController : public platform::Notifier<VeskaChatState>,
                            public std::enable_shared_from_this<VeskaChatController> {
public:
    static constexpr int kPersistedPageSize = 100;
    // A lookup reads no more pages than this.
    static constexpr int kPersistedPageLimit = 100;

    VeskaChatState build() override;

    // The member's turn; completes when it has ended.
    platform::Future<void> sendMessageStreaming(std::string text);
    platform::Future<void> stopGenerating();
    platform::Future<void> regenerateLastResponse(std::optional<VeskaEffort> effort = std::nullopt);
    void dismissError();

    // Sessions and history.
    platform::Future<void> refreshSessions();
    platform::Future<void> loadChatHistoryIfNeeded(bool restoreLastSession);
    platform::Future<void> retryHistoryLoad();
    platform::Future<void> switchSession(std::string sessionId);
    void startNewChat();
    platform::Future<bool> renameSession(std::string sessionId, std::string title);
    platform::Future<void> deleteSession(std::string sessionId);

    // Tools, plans and the pinned case.
    platform::Future<VeskaToolResult> runTool(std::string tool,
                                              nlohmann::ordered_json arguments,
                                              std::optional<std::string> confirmationToken = std::nullopt);
    platform::Future<bool> advancePlan(std::string planId);
    // Advances only when `stepKey` is the step the held plan waits on (the
    // one its token confirms); otherwise re-reads the plan, shows it as it
    // stands and answers false, so a button never runs a step it was not for.
    platform::Future<bool> advancePlanStep(std::string planId, std::string stepKey);
    platform::Future<bool> cancelPlan(std::string planId);
    platform::Future<bool> resumePlan(std::string planId);
    void pinCase(std::string caseId, std::string caseTitle);
    void unpinCase();

    // The stream's records, filed under the answer that carried them.
    void recordToolProposal(const std::string& answerId, const VeskaToolProposal& proposal);
    void recordToolRun(const std::string& answerId, const VeskaToolRun& run);
    void recordToolPlan(const std::string& answerId, const VeskaPlan& plan);

    // The state as last published (also after the cell has gone).
    const VeskaChatState& current() const { return current_; }
    std::uint64_t epoch() const { return epoch_; }
    bool historyLoaded() const { return historyLoaded_; }
    const std::optional<std::string>& failedSessionId() const { return failedSessionId_; }
    bool hasCurrentRun() const { return currentRun_ != nullptr; }

    // The answer text of a non-streaming response.
    static std::string extractAiContent(const nlohmann::ordered_json& response);

private:
    struct StreamRun;
    struct TurnContext;

    void publish(VeskaChatState next);
    void publish(VeskaChatState::Changes changes);
    // Clears the loading flag and the pending id while `answerId` is still
    // the pending answer: an older turn never ends a newer one.
    void endAnswer(const std::string& answerId, std::optional<std::string> error = std::nullopt);
    std::shared_ptr<AIService> service() const;
    std::optional<std::string> memberId() const;
    VeskaEffort chosenEffort() const;

    std::shared_ptr<VeskaTurnWriter> writerFor(const std::string& answerId, platform::WallTime start);
    // The stream's callbacks of one answer: the meta label into `metaLabel`,
    // thinking to `onThinking`, tools and plans to the recorders.
    VeskaStreamCallbacks recordersFor(const std::string& answerId, std::shared_ptr<std::optional<std::string>> metaLabel,
                                      std::function<void(const std::string&)> onThinking);
    platform::Future<bool> consumeStream(platform::Stream<std::string> stream,
                                         std::function<bool(const std::string&)> onToken,
                                         platform::CancelToken cancel, std::string answerId);
    void finishRun(const std::shared_ptr<StreamRun>& run, std::exception_ptr error);
    void recordThinking(const std::string& answerId, const std::string& text, platform::WallTime start);
    void closeThinking(const std::string& answerId);
    void recordTurnMeta(const std::string& answerId, const std::optional<std::string>& label,
                        platform::WallTime start);
    platform::Future<bool> answerPlaceholderViaSync(std::string answerId, std::string idempotencyKey,
                                                    std::optional<std::string> sessionId, std::string text,
                                                    std::uint64_t session);
    void fillPlaceholder(const std::string& answerId, const std::string& text);

    platform::Future<void> loadChatHistory(bool restoreLastSession);
    bool userActedSince(std::uint64_t epochThen) const;
    VeskaMessageList convertBackendMessages(const std::vector<nlohmann::ordered_json>& entries) const;
    platform::Future<void> awaitAutoTitle(std::string sessionId);
    std::optional<std::string> titleInList(const std::string& sessionId) const;

    void restoreReplacedAnswer(const std::string& placeholderId, const std::optional<Message>& replaced,
                               const std::optional<VeskaTurnMeta>& replacedMeta, std::uint64_t epochThen);
    platform::Future<std::optional<std::string>> resolveLastPersistedMessageId(std::string sessionId,
                                                                               std::string role);
    void dropPlaceholder(const std::string& placeholderId);
    bool applyPlanOutcome(const std::string& planId, const VeskaPlanOutcome& outcome);
    platform::Future<bool> settlePlanOutcome(std::string planId, VeskaPlanOutcome outcome);

    VeskaChatState current_;
    std::uint64_t epoch_ = 0;
    std::uint64_t titleWatch_ = 0;
    bool historyLoaded_ = false;
    std::optional<std::string> failedSessionId_;
    bool retryingHistory_ = false;
    std::shared_ptr<StreamRun> currentRun_;
    std::shared_ptr<VeskaTurnWriter> currentWriter_;
    std::optional<std::string> streamingMessageId_;
    // The answer of the latest turn or regeneration: only its end clears
    // the loading flag.
    std::optional<std::string> loadingOwner_;
};

// Dropped when nothing watches it; the next one starts empty and loads the
// history again.
extern const platform::NotifierProvider<VeskaChatController> veskaChatControllerProvider;
// The state's isLoading.
extern const platform::Provider<bool> veskaIsProcessingProvider;

// The times an automatic-title wait pauses before each of its reads.
const std::vector<platform::Duration>& veskaAutoTitleDelays();

}  // namespace quorvane

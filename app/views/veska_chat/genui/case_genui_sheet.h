#pragma once
// The case assistant sheet, "Ask Veska about this case": its own
// conversation with Veska about one case while the sheet stays open. Each
// turn resends the whole conversation with the case id over the case-chat
// stream; the answer's text becomes Markdown entries and its A2UI messages
// surfaces drawn from the dental catalog; thinking, tool runs, proposals and
// plans get entries of their own. What the member does inside a surface
// goes back to Veska as a user turn; while a turn is in flight such turns
// wait their place and go when it ends. Closing the sheet cancels the turn
// in flight. Nothing is stored on the device.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/ai/veska_plan.h"
#include "app/models/ai/veska_thinking_trace.h"
#include "app/models/comment/comment.h"
#include "app/views/veska_chat/genui/dental_catalog.h"
#include "platform/async/cancel_token.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/genui/a2ui_conversation.h"

namespace platform {
class ProviderContainer;
}
namespace platform::genui {
class SurfaceView;
}

namespace quorvane {

class StreamingMarkdown;
class VeskaThinkingSection;
class VeskaTurnTiming;
class VeskaCardStates;

class CaseGenUiSheet : public Gtk::Box {
public:
    static constexpr const char* kTitle = "Ask Veska about this case";
    static constexpr const char* kNotice =
        "AI-generated, not medical advice. Try \"summarize this case\" or \"draft a referral note\".";
    static constexpr const char* kRenderTrouble = "Veska had trouble rendering that. Please try again.";
    static constexpr const char* kNoteBanner = "\U0001F916 AI-generated (Veska), not medical advice.";

    CaseGenUiSheet(platform::ProviderContainer& container, std::string caseId,
                   std::optional<std::string> seedPrompt = std::nullopt);
    ~CaseGenUiSheet() override;

    // The answer unchanged when it has anything but white space.
    static std::optional<std::string> assistantHistoryContent(const std::string& answer);
    static std::string messageForError(std::exception_ptr failure);
    static Comment buildNoteComment(const std::string& body, const std::string& caseId, platform::DateTime time,
                                    const std::string& authorId, const std::string& commentId, const std::string& title);
    // The text a user message goes out as: its text trimmed, else its data
    // parts decoded and joined.
    static std::string outgoingText(const platform::genui::UserMessage& message);

    enum class EntryKind { user, text, surface, thinking, plan, run, action };
    struct EntryView {
        EntryKind kind;
        Gtk::Widget* widget = nullptr;
    };

    bool busy() const { return busy_; }
    const std::vector<nlohmann::ordered_json>& history() const { return history_; }
    const std::optional<std::string>& error() const { return error_; }
    std::vector<EntryKind> entryKinds() const;
    Gtk::Entry& input() { return input_; }
    Gtk::Button& sendButton() { return send_; }
    Gtk::Label& errorLine() { return errorLine_; }
    Gtk::Widget* emptyHint() const { return emptyHint_; }
    Gtk::Box& transcript() { return list_; }
    // The text an answer entry shows, in order.
    std::vector<std::string> textEntries() const;
    // Requests waiting for the turn in flight to end.
    std::size_t queued() const { return queue_.size(); }

    // The sheet's operations (the catalog's parameters).
    ArtifactCaseContext caseContext() const;
    platform::Future<bool> advanceLivePlan(std::string stepKey);
    platform::Future<bool> resumeLivePlan();
    platform::Future<void> launchExport(Gtk::Widget& context);
    platform::Future<std::optional<VeskaToolProposal>> previewTool(std::string tool, nlohmann::ordered_json arguments);
    platform::Future<VeskaToolResult> runTool(std::string tool, nlohmann::ordered_json arguments,
                                              std::optional<std::string> confirmationToken);
    platform::Future<bool> saveToCase(std::string title, std::string body);
    void showCopiedToast();
    void submitInput();

private:
    struct Entry;
    void handleSend(const platform::genui::UserMessage& message);
    platform::Future<void> runTurn(std::string text);
    void onConversationEvent(const platform::genui::ConversationEvent& event);
    void onThinking(const std::string& text);
    void onToolRun(const VeskaToolRun& run);
    void onToolProposal(const VeskaToolProposal& proposal);
    void onToolPlan(const VeskaPlan& plan);
    void closeLiveThinking();
    std::optional<std::string> livePlanId() const;
    platform::Future<bool> advancePlan(std::string planId);
    platform::Future<bool> resumePlan(std::string planId);
    platform::Future<bool> cancelPlan(std::string planId);
    platform::Future<bool> applyPlanOutcome(std::string planId, VeskaPlanOutcome outcome);
    void append(std::shared_ptr<Entry> entry);
    Gtk::Widget* buildEntry(Entry& entry);
    void refreshPlanEntries(const std::string& planId);
    void refreshChrome();
    void autoScroll();
    void uiEvent(const std::string& name, std::optional<nlohmann::ordered_json> crumbData = std::nullopt);
    void report(std::exception_ptr failure, const std::string& function);

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::optional<std::string> seedPrompt_;
    bool deidVerified_ = false;
    std::unique_ptr<platform::genui::SurfaceController> controller_;
    std::unique_ptr<platform::genui::A2uiTransportAdapter> transport_;
    std::unique_ptr<platform::genui::A2uiConversation> conversation_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<nlohmann::ordered_json> history_;
    std::deque<platform::genui::UserMessage> queue_;
    bool busy_ = false;
    std::shared_ptr<VeskaTurnTiming> timing_;
    std::shared_ptr<Entry> liveThinking_;
    std::optional<platform::WallTime> pendingThinkingStart_;
    std::optional<std::string> error_;
    std::vector<std::string> planOrder_;
    std::map<std::string, VeskaPlan> plans_;
    std::map<std::string, std::string> planFailures_;
    std::unique_ptr<VeskaCardStates> cardStates_;
    bool scrollScheduled_ = false;
    std::optional<platform::CancelToken> turnCancel_;
    platform::StreamSubscription turnSubscription_;
    sigc::connection focusWatch_;

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label notice_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Widget* emptyHint_ = nullptr;
    Gtk::Widget* thinkingRow_ = nullptr;
    Gtk::Label errorLine_;
    Gtk::Box inputRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Entry input_;
    Gtk::Button send_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

#include "app/views/veska_chat/genui/case_genui_sheet.h"

#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "app/api/ai/ai_api_providers.h"
#include "app/api/ai/ai_plans_api.h"
#include "app/api/ai/ai_tools_api.h"
#include "app/models/cases/case_model.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_turn_timing.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "app/views/cases/export/case_export_sheet.h"
#include "app/views/cases/export/deid_verified.h"
#include "app/views/chat/components/streaming_markdown.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/veska_chat/components/veska_thinking_section.h"
#include "app/views/veska_chat/genui/components/plan_stepper.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_plan_card.h"
#include "app/views/veska_chat/genui/veska_tool_run_note.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/pages/veska_chat_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "platform/async/event_loop.h"
#include "platform/genui/surface_view.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::genui::ConversationEvent;
using platform::genui::UserMessage;

namespace {

// Malformed UTF-8 becomes U+FFFD; nothing fails.
std::string validUtf8(const std::string& bytes) {
    std::string out;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* bad = nullptr;
        if (g_utf8_validate(p, end - p, &bad)) {
            out.append(p, end);
            break;
        }
        out.append(p, bad);
        out += "\xEF\xBF\xBD";
        p = bad + 1;
    }
    return out;
}

std::string localTimestamp() {
    // Local time, with milliseconds and without a zone.
    const auto now = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow());
    std::string iso = now.toLocal().toIso8601();
    if (!iso.empty() && iso.back() == 'Z') iso.pop_back();
    return iso;
}

// An id that tells surfaces apart in a report without saying what it is.
std::string opaqueId(const std::string& id) { return std::to_string(std::hash<std::string>{}(id) % 1000003); }

platform::sentry::Value crumbValue(const Json& v) {
    if (v.is_boolean()) return platform::sentry::Value(v.get<bool>());
    if (v.is_number_integer()) return platform::sentry::Value(v.get<std::int64_t>());
    if (v.is_string()) return platform::sentry::Value(v.get<std::string>());
    return platform::sentry::Value(nullptr);
}

}  // namespace

// One entry of the transcript.
struct CaseGenUiSheet::Entry {
    EntryKind kind;
    std::string text;  // user question or answer text
    std::string surfaceId;
    std::optional<VeskaThinkingTrace> trace;
    std::string planId;
    std::optional<VeskaToolRun> run;
    std::optional<VeskaToolProposal> proposal;
    Gtk::Widget* widget = nullptr;
    StreamingMarkdown* markdown = nullptr;
    VeskaThinkingSection* thinking = nullptr;
    platform::genui::SurfaceView* surface = nullptr;
    Gtk::Box* planHolder = nullptr;
    std::shared_ptr<VeskaActionCardState> cardState;
};

CaseGenUiSheet::CaseGenUiSheet(platform::ProviderContainer& container, std::string caseId,
                               std::optional<std::string> seedPrompt)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      caseId_(std::move(caseId)),
      seedPrompt_(std::move(seedPrompt)),
      cardStates_(std::make_unique<VeskaCardStates>()) {
    installVeskaCardStyles();
    set_name("case-genui-sheet");
    set_border_width(12);
    set_can_focus(true);
    deidVerified_ = platform::read(container_, deidVerifiedProvider);

    auto alive = lifetime_.token();
    controller_ = std::make_unique<platform::genui::SurfaceController>(std::vector<platform::genui::Catalog>{
        buildDentalCatalog([this] { return caseContext(); }, deidVerified_,
                           [this](std::string key) { return advanceLivePlan(std::move(key)); },
                           [this](Gtk::Widget& w) { return launchExport(w); },
                           [this](std::string tool, Json arguments) { return previewTool(std::move(tool), std::move(arguments)); },
                           [this] { showCopiedToast(); }, [this] { return resumeLivePlan(); },
                           [this](std::string tool, Json arguments, std::optional<std::string> token) {
                               return runTool(std::move(tool), std::move(arguments), std::move(token));
                           },
                           [this](std::string title, std::string body) { return saveToCase(std::move(title), std::move(body)); })});
    transport_ = std::make_unique<platform::genui::A2uiTransportAdapter>([this, alive](const UserMessage& m) {
        if (alive) handleSend(m);
    });
    conversation_ = std::make_unique<platform::genui::A2uiConversation>(*controller_, *transport_, localTimestamp);
    conversation_->setListener([this, alive](const ConversationEvent& e) {
        if (alive) onConversationEvent(e);
    });

    // 1. The header and the notice.
    auto* sparkle = Gtk::make_managed<MIcon>("auto_awesome", 20);
    sparkle->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*sparkle);
    header_.pack_start(*sparkle, Gtk::PACK_SHRINK);
    header_.pack_start(*veskaCardLabel(kTitle, "veska-card-title", "case-genui-title"), Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);
    notice_.set_text(kNotice);
    notice_.set_xalign(0);
    notice_.set_line_wrap(true);
    notice_.get_style_context()->add_class("veska-muted");
    notice_.get_style_context()->add_class("veska-small");
    pack_start(notice_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);

    // 4. The transcript, or the empty hint.
    auto* hint = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    hint->set_name("case-genui-empty-hint");
    hint->set_valign(Gtk::ALIGN_CENTER);
    auto* hintIcon = Gtk::make_managed<MIcon>("auto_awesome", 28);
    hintIcon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*hintIcon);
    hint->pack_start(*hintIcon, Gtk::PACK_SHRINK);
    auto* hintText = Gtk::make_managed<Gtk::Label>("Ask Veska about this case and get interactive answers.");
    hintText->set_line_wrap(true);
    hint->pack_start(*hintText, Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips->set_halign(Gtk::ALIGN_CENTER);
    for (const auto& [key, label, question] :
         {std::tuple{"case-genui-chip-summarize", "Summarize this case", "Summarize this case."},
          std::tuple{"case-genui-chip-draft", "Draft a referral note", "Draft a referral note for this case."}}) {
        auto* chip = Gtk::make_managed<Gtk::Button>(label);
        chip->set_name(key);
        chip->get_style_context()->add_class("veska-chip");
        const std::string q = question;
        chip->signal_clicked().connect([this, q] {
            input_.set_text(q);
            submitInput();
        });
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    hint->pack_start(*chips, Gtk::PACK_SHRINK);
    emptyHint_ = hint;
    body_.pack_start(*hint, Gtk::PACK_EXPAND_WIDGET);
    list_.set_name("case-genui-transcript");
    list_.set_valign(Gtk::ALIGN_START);
    list_.set_no_show_all(true);
    body_.pack_start(list_, Gtk::PACK_SHRINK);
    auto* thinking = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    thinking->set_name("case-genui-thinking");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(16, 16);
    spinner->start();
    thinking->pack_start(*spinner, Gtk::PACK_SHRINK);
    thinking->pack_start(*veskaCardLabel("Veska is thinking\u2026", "veska-muted"), Gtk::PACK_SHRINK);
    thinking->show_all();
    thinking->set_no_show_all(true);
    thinkingRow_ = thinking;
    body_.pack_start(*thinking, Gtk::PACK_SHRINK);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(body_);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);

    // 5. The error line.
    veskaErrorLine(errorLine_, "case-genui-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);

    // 6. The question field and Send.
    input_.set_name("case-genui-input");
    input_.set_placeholder_text("Ask about this case\u2026");
    a11y::setName(input_, "Ask about this case");
    input_.signal_activate().connect([this] { submitInput(); });
    send_.set_name("case-genui-send");
    send_.set_image(*Gtk::make_managed<MIcon>("arrow_upward", 18));
    send_.set_tooltip_text("Send");
    send_.get_style_context()->add_class("suggested-action");
    a11y::setName(send_, "Send");
    send_.signal_clicked().connect([this] { submitInput(); });
    inputRow_.pack_start(input_, Gtk::PACK_EXPAND_WIDGET);
    inputRow_.pack_start(send_, Gtk::PACK_SHRINK);
    pack_start(inputRow_, Gtk::PACK_SHRINK);
    refreshChrome();
    // A control that goes insensitive or away (a saved note's button, a
    // chip) takes the keyboard with it; the sheet takes it back, so Escape
    // and Tab still work inside it.
    signal_map().connect([this, alive] {
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (!window || focusWatch_.connected()) return;
        focusWatch_ = window->signal_set_focus().connect([this, alive](Gtk::Widget* focus) {
            if (focus || !alive || !get_mapped()) return;
            platform::EventLoop::current().post([this, alive] {
                if (!alive || !get_mapped()) return;
                auto* w = dynamic_cast<Gtk::Window*>(get_toplevel());
                if (w && w->get_focus() == nullptr) grab_focus();
            });
        });
    });

    const std::string seed = dentalTrim(seedPrompt_.value_or(""));
    if (!seed.empty()) {
        platform::EventLoop::current().addPostFrameCallback([this, alive, seed] {
            if (!alive) return;
            input_.set_text(seed);
            submitInput();
        });
    }
}

CaseGenUiSheet::~CaseGenUiSheet() {
    lifetime_.end();
    focusWatch_.disconnect();
    // The turn in flight stops here: its stream is cancelled.
    if (turnCancel_) turnCancel_->cancel();
    turnSubscription_.cancel();
    if (timing_ && !timing_->finished()) timing_->finish(false);
    // Views that hold the conversation go first.
    for (auto& e : entries_)
        if (e->widget && e->widget->get_parent()) list_.remove(*e->widget);
    entries_.clear();
    liveThinking_.reset();
    if (conversation_) conversation_->dispose();
    if (transport_) transport_->dispose();
}

std::optional<std::string> CaseGenUiSheet::assistantHistoryContent(const std::string& answer) {
    if (answer.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return std::nullopt;
    return answer;
}

std::string CaseGenUiSheet::messageForError(std::exception_ptr failure) {
    const char* unreachable = "We couldn't reach Veska. Check your connection and try again.";
    try {
        std::rethrow_exception(failure);
    } catch (const VeskaStreamInterruptedException&) {
        return "Veska stopped part way through. The answer above is incomplete.";
    } catch (const AiStreamException& e) {
        if (e.code == std::string("clinical_authority_required"))
            return "Veska clinical answers on practice cases are limited to licensed clinicians in this practice.";
        const int status = e.status.value_or(0);
        if (status == 400) return "Veska couldn't read this case. Try reopening it.";
        if (status == 401) return "Your session expired. Sign in again to keep using Veska.";
        if (status == 403) return "You don't have access to Veska on this case.";
        if (status == 404) return "This case is no longer available to you.";
        if (status == 429) return "Veska is busy right now. Try again in a minute.";
        if (status >= 500) return "Veska had a problem on our side. Try again in a moment.";
        return unreachable;
    } catch (...) {
        return unreachable;
    }
}

Comment CaseGenUiSheet::buildNoteComment(const std::string& body, const std::string& caseId, platform::DateTime time,
                                         const std::string& authorId, const std::string& commentId,
                                         const std::string& title) {
    Comment c;
    c.id = commentId;
    c.creatorId = authorId;
    c.postableId = caseId;
    c.createdAt = time;
    c.commentType = CommentType::general;
    std::string text = std::string(kNoteBanner) + "\n\n";
    if (!title.empty()) text += title + "\n\n";
    text += body;
    c.commentText = std::move(text);
    return c;
}

std::string CaseGenUiSheet::outgoingText(const UserMessage& message) {
    const std::string text = dentalTrim(message.text());
    if (!text.empty()) return text;
    std::string joined;
    bool first = true;
    for (const auto& part : message.parts) {
        if (part.kind != platform::genui::MessagePart::Kind::data) continue;
        if (!first) joined += "\n";
        joined += validUtf8(part.content);
        first = false;
    }
    return dentalTrim(joined);
}

std::vector<CaseGenUiSheet::EntryKind> CaseGenUiSheet::entryKinds() const {
    std::vector<EntryKind> out;
    for (const auto& e : entries_) out.push_back(e->kind);
    return out;
}

std::vector<std::string> CaseGenUiSheet::textEntries() const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e->kind == EntryKind::text) out.push_back(dentalTrim(e->text));
    return out;
}

void CaseGenUiSheet::uiEvent(const std::string& name, std::optional<Json> crumbData) {
    SentryService::instance().captureUIEvent(name);
    if (!crumbData) return;
    platform::sentry::Breadcrumb crumb;
    crumb.message = name;
    crumb.category = "ai";
    crumb.level = platform::sentry::Level::info;
    crumb.timestamp = std::chrono::time_point_cast<platform::WallTime::duration>(std::chrono::system_clock::now());
    platform::sentry::ValueMap data;
    for (auto it = crumbData->begin(); it != crumbData->end(); ++it) data.set(it.key(), crumbValue(it.value()));
    crumb.data = std::move(data);
    platform::sentry::Sentry::addBreadcrumb(std::move(crumb));
}

void CaseGenUiSheet::report(std::exception_ptr failure, const std::string& function) {
    auto hint = reportHint("CaseGenUiSheet", function);
    hint.set("caseId", caseId_);
    SentryService::instance().captureException(std::move(failure), std::move(hint));
}

void CaseGenUiSheet::refreshChrome() {
    const bool empty = entries_.empty() && !busy_;
    emptyHint_->set_visible(empty);
    list_.set_visible(!empty);
    thinkingRow_->set_visible(busy_ && !liveThinking_);
    if (error_) {
        errorLine_.set_text(*error_);
        errorLine_.show();
    } else {
        errorLine_.hide();
    }
    // The field gives way while a turn runs; the keyboard stays in the
    // sheet, so Escape still closes it, and comes back to the field after.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    const bool lost = window && get_mapped() && window->get_focus() == nullptr;
    if (lost || (busy_ && (input_.has_focus() || send_.has_focus()))) grab_focus();
    const bool hadFocus = has_focus();
    input_.set_sensitive(!busy_);
    send_.set_sensitive(!busy_);
    if (!busy_ && hadFocus) input_.grab_focus();
}

// ---------------------------------------------------------------------------
// Turns

void CaseGenUiSheet::submitInput() {
    const std::string text = dentalTrim(input_.get_text());
    if (text.empty() || busy_) return;
    uiEvent("CaseGenUiSent", Json{{"caseId", caseId_}, {"questionLength", static_cast<std::int64_t>(text.size())}});
    auto entry = std::make_shared<Entry>();
    entry->kind = EntryKind::user;
    entry->text = text;
    append(entry);
    input_.set_text("");
    autoScroll();
    // A new question: the same render error may go back once more.
    conversation_->resetErrorTurns();
    conversation_->sendRequest(UserMessage::ofText(text));
}

void CaseGenUiSheet::handleSend(const UserMessage& message) {
    const std::string text = outgoingText(message);
    if (text.empty()) return;
    if (busy_) {
        // Kept in order; sent as the next turns when this one ends.
        queue_.push_back(message);
        return;
    }
    runTurn(text).ignore();
}

platform::Future<void> CaseGenUiSheet::runTurn(std::string text) {
    auto alive = lifetime_.token();
    history_.push_back(Json{{"role", "user"}, {"content", text}});
    auto timing = std::make_shared<VeskaTurnTiming>(VeskaSurface::caseChat, [](std::function<void()> afterFrame) {
        platform::EventLoop::current().addPostFrameCallback(std::move(afterFrame));
        return true;
    });
    timing_ = timing;
    pendingThinkingStart_ = timing->startedAt();
    busy_ = true;
    error_.reset();
    refreshChrome();
    timing->markFirstFeedbackAfterFrame();

    VeskaCaseChatStreamRequest request;
    request.caseId = caseId_;
    request.messages = history_;
    platform::CancelToken cancel;
    request.cancelToken = cancel;
    turnCancel_ = cancel;
    request.callbacks.onThinking = [this, alive](const std::string& t) {
        if (alive) onThinking(t);
    };
    request.callbacks.onToolPlan = [this, alive](const VeskaPlan& p) {
        if (alive) onToolPlan(p);
    };
    request.callbacks.onToolProposal = [this, alive](const VeskaToolProposal& p) {
        if (alive) onToolProposal(p);
    };
    request.callbacks.onToolRun = [this, alive](const VeskaToolRun& r) {
        if (alive) onToolRun(r);
    };
    auto buffer = std::make_shared<std::string>();
    platform::Promise<void> ended;
    std::exception_ptr failure;
    try {
        auto ai = platform::read(container_, aiServiceProvider);
        auto stream = ai->sendCaseChatStream(std::move(request));
        turnSubscription_ = stream.listen(
            [this, alive, buffer, timing](const std::string& piece) {
                if (!alive || piece.empty()) return;
                if (buffer->empty()) timing->mark(kVeskaFirstToken);
                closeLiveThinking();
                *buffer += piece;
                transport_->addChunk(piece);
            },
            [ended](std::exception_ptr e) mutable { ended.setError(std::move(e)); },
            [ended]() mutable { ended.setValue(); });
        auto waiting = ended.future();
        co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    turnSubscription_ = {};
    turnCancel_.reset();
    // What the answer holds back comes out now; the next answer starts afresh.
    transport_->endOfAnswer();
    if (!failure) {
        if (assistantHistoryContent(*buffer)) history_.push_back(Json{{"role", "assistant"}, {"content", *buffer}});
        uiEvent("CaseGenUiAnswered");
    } else {
        error_ = messageForError(failure);
        bool interrupted = false;
        try {
            std::rethrow_exception(failure);
        } catch (const VeskaStreamInterruptedException&) {
            interrupted = true;
        } catch (...) {
        }
        if (!interrupted) report(failure, "_handleSend()");
    }
    closeLiveThinking();
    timing->finish(!buffer->empty());
    busy_ = false;
    for (auto& e : entries_)
        if (e->kind == EntryKind::text && e->markdown) e->markdown->setText(dentalTrim(e->text), false);
    refreshChrome();
    autoScroll();
    if (!queue_.empty()) {
        UserMessage next = std::move(queue_.front());
        queue_.pop_front();
        handleSend(next);
    }
}

// ---------------------------------------------------------------------------
// What the conversation and the stream bring

void CaseGenUiSheet::onConversationEvent(const ConversationEvent& event) {
    using K = ConversationEvent::Kind;
    switch (event.kind) {
        case K::contentReceived: {
            if (!entries_.empty() && entries_.back()->kind == EntryKind::text) {
                Entry& last = *entries_.back();
                // Pieces join as they came: a word cut across two pieces
                // stays one word.
                last.text += event.text;
                if (last.markdown) last.markdown->setText(dentalTrim(last.text), busy_);
            } else {
                if (dentalTrim(event.text).empty()) break;
                auto entry = std::make_shared<Entry>();
                entry->kind = EntryKind::text;
                entry->text = event.text;
                append(entry);
            }
            break;
        }
        case K::surfaceAdded: {
            if (timing_) timing_->mark(kVeskaFirstSurface);
            auto entry = std::make_shared<Entry>();
            entry->kind = EntryKind::surface;
            entry->surfaceId = event.surfaceId;
            append(entry);
            break;
        }
        case K::componentsUpdated:
        case K::surfaceRemoved:
            for (auto& e : entries_)
                if (e->kind == EntryKind::surface && e->surfaceId == event.surfaceId && e->surface) e->surface->refresh();
            break;
        case K::waiting: break;
        case K::error: {
            error_ = kRenderTrouble;
            // The code, the component's name and an opaque surface id: never
            // the failure's text, which quotes the component's data.
            std::string what = "render error";
            if (event.error) {
                what = event.error->code;
                if (event.error->componentName) what += " " + *event.error->componentName;
            }
            auto hint = reportHint("CaseGenUiSheet", "_onConversationEvent()");
            hint.set("caseId", caseId_);
            hint.set("surface", opaqueId(event.surfaceId));
            SentryService::instance().captureException(std::make_exception_ptr(std::runtime_error(what)), std::move(hint));
            break;
        }
    }
    refreshChrome();
    autoScroll();
}

void CaseGenUiSheet::onThinking(const std::string& text) {
    if (text.empty()) return;
    if (timing_) timing_->mark(kVeskaFirstThinking);
    if (!liveThinking_) {
        auto entry = std::make_shared<Entry>();
        entry->kind = EntryKind::thinking;
        const platform::WallTime start = pendingThinkingStart_.value_or(platform::EventLoop::current().wallNow());
        entry->trace = VeskaThinkingTrace(text, start);
        pendingThinkingStart_.reset();
        liveThinking_ = entry;
        append(entry);
    } else {
        liveThinking_->trace = liveThinking_->trace->append(text);
        if (liveThinking_->thinking) liveThinking_->thinking->setTrace(*liveThinking_->trace);
    }
    refreshChrome();
    autoScroll();
}

void CaseGenUiSheet::closeLiveThinking() {
    if (!liveThinking_) return;
    auto entry = std::move(liveThinking_);
    liveThinking_.reset();
    entry->trace = entry->trace->close(platform::EventLoop::current().wallNow());
    if (entry->thinking) entry->thinking->setTrace(*entry->trace);
    refreshChrome();
}

void CaseGenUiSheet::onToolRun(const VeskaToolRun& run) {
    auto entry = std::make_shared<Entry>();
    entry->kind = EntryKind::run;
    entry->run = run;
    append(entry);
    uiEvent("CaseGenUiToolRan");
    autoScroll();
}

void CaseGenUiSheet::onToolProposal(const VeskaToolProposal& proposal) {
    auto entry = std::make_shared<Entry>();
    entry->kind = EntryKind::action;
    entry->proposal = proposal;
    entry->cardState = std::make_shared<VeskaActionCardState>();
    append(entry);
    uiEvent("CaseGenUiToolProposed");
    autoScroll();
}

void CaseGenUiSheet::onToolPlan(const VeskaPlan& plan) {
    const bool held = plans_.contains(plan.planId);
    const std::int64_t revision = held ? plans_.at(plan.planId).revision + 1 : 0;
    plans_.insert_or_assign(plan.planId, plan.copyWith(revision));
    planFailures_.erase(plan.planId);
    if (!held) {
        planOrder_.push_back(plan.planId);
        auto entry = std::make_shared<Entry>();
        entry->kind = EntryKind::plan;
        entry->planId = plan.planId;
        append(entry);
    }
    refreshPlanEntries(plan.planId);
    uiEvent("CaseGenUiPlanProposed");
    autoScroll();
}

// ---------------------------------------------------------------------------
// Plans

std::optional<std::string> CaseGenUiSheet::livePlanId() const {
    for (auto it = planOrder_.rbegin(); it != planOrder_.rend(); ++it) {
        auto p = plans_.find(*it);
        if (p != plans_.end() && !p->second.isDone() && !p->second.isCancelled()) return *it;
    }
    return std::nullopt;
}

platform::Future<bool> CaseGenUiSheet::advanceLivePlan(std::string stepKey) {
    auto id = livePlanId();
    if (!id) return platform::Future<bool>::ready(false);
    // Only the step the live plan waits for: a card showing another plan's
    // step confirms nothing.
    const VeskaPlan& plan = plans_.at(*id);
    if (!plan.step || plan.step->key != stepKey) return platform::Future<bool>::ready(false);
    return advancePlan(*id);
}

platform::Future<bool> CaseGenUiSheet::resumeLivePlan() {
    auto id = livePlanId();
    if (!id) return platform::Future<bool>::ready(false);
    return resumePlan(*id);
}

platform::Future<bool> CaseGenUiSheet::advancePlan(std::string planId) {
    auto it = plans_.find(planId);
    if (it == plans_.end()) co_return false;
    auto alive = lifetime_.token();
    std::optional<std::string> token = it->second.step ? it->second.step->confirmationToken : std::nullopt;
    auto api = platform::read(container_, aiPlansApiProvider);
    auto advancing = api->advance(planId, token);
    VeskaPlanOutcome outcome = co_await std::move(advancing);
    if (!alive) co_return false;
    auto applying = applyPlanOutcome(planId, std::move(outcome));
    co_return co_await std::move(applying);
}

platform::Future<bool> CaseGenUiSheet::resumePlan(std::string planId) {
    auto alive = lifetime_.token();
    auto api = platform::read(container_, aiPlansApiProvider);
    auto resuming = api->resume(planId);
    VeskaPlanOutcome outcome = co_await std::move(resuming);
    if (!alive) co_return false;
    auto applying = applyPlanOutcome(planId, std::move(outcome));
    co_return co_await std::move(applying);
}

platform::Future<bool> CaseGenUiSheet::cancelPlan(std::string planId) {
    auto alive = lifetime_.token();
    auto api = platform::read(container_, aiPlansApiProvider);
    auto cancelling = api->cancel(planId);
    VeskaPlanOutcome outcome = co_await std::move(cancelling);
    if (!alive) co_return false;
    auto applying = applyPlanOutcome(planId, std::move(outcome));
    co_return co_await std::move(applying);
}

platform::Future<bool> CaseGenUiSheet::applyPlanOutcome(std::string planId, VeskaPlanOutcome outcome) {
    auto alive = lifetime_.token();
    if (auto* ok = std::get_if<VeskaPlanOk>(&outcome)) {
        const std::string id = ok->plan.planId.empty() ? planId : ok->plan.planId;
        const std::int64_t revision = plans_.contains(id) ? plans_.at(id).revision + 1 : 1;
        plans_.insert_or_assign(id, ok->plan.copyWith(revision));
        planFailures_.erase(id);
        refreshPlanEntries(id);
        autoScroll();
        co_return true;
    }
    if (auto* dropped = std::get_if<VeskaPlanDropped>(&outcome)) {
        plans_.erase(planId);
        planFailures_.erase(planId);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->kind == EntryKind::plan && (*it)->planId == planId) {
                if ((*it)->widget) list_.remove(*(*it)->widget);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        error_ = dropped->message;
        refreshChrome();
        co_return false;
    }
    const auto refused = std::get<VeskaPlanRefused>(outcome);
    if (refused.refetch) {
        auto api = platform::read(container_, aiPlansApiProvider);
        auto getting = api->get(planId);
        VeskaPlanOutcome again = co_await std::move(getting);
        if (!alive) co_return false;
        if (std::holds_alternative<VeskaPlanOk>(again)) {
            auto applying = applyPlanOutcome(planId, std::move(again));
            co_return co_await std::move(applying);
        }
    }
    if (!alive) co_return false;
    planFailures_[planId] = refused.message;
    refreshPlanEntries(planId);
    co_return false;
}

// ---------------------------------------------------------------------------
// The sheet's other operations

ArtifactCaseContext CaseGenUiSheet::caseContext() const {
    ArtifactCaseContext context{caseId_, std::nullopt};
    const CaseList cases = platform::read(container_, allCasesProvider);
    if (const auto* list = cases.valueOrNull())
        for (const auto& p : *list)
            if (p && p->id() == caseId_)
                if (auto c = std::dynamic_pointer_cast<const CaseModel>(p)) context.caseTitle = c->title();
    return context;
}

platform::Future<void> CaseGenUiSheet::launchExport(Gtk::Widget& context) {
    const CaseList cases = platform::read(container_, allCasesProvider);
    std::shared_ptr<const CaseModel> found;
    if (const auto* list = cases.valueOrNull())
        for (const auto& p : *list)
            if (p && p->id() == caseId_) found = std::dynamic_pointer_cast<const CaseModel>(p);
    if (!found) co_return;
    auto showing = CaseExportSheet::show(context, container_, *found);
    co_await std::move(showing);
}

platform::Future<std::optional<VeskaToolProposal>> CaseGenUiSheet::previewTool(std::string tool, Json arguments) {
    auto api = platform::read(container_, aiToolsApiProvider);
    return api->preview(std::move(tool), std::move(arguments));
}

platform::Future<VeskaToolResult> CaseGenUiSheet::runTool(std::string tool, Json arguments,
                                                          std::optional<std::string> confirmationToken) {
    auto alive = lifetime_.token();
    auto api = platform::read(container_, aiToolsApiProvider);
    auto executing = api->execute(tool, std::move(arguments), std::move(confirmationToken));
    VeskaToolResult result = co_await std::move(executing);
    if (alive) uiEvent("CaseGenUiToolExecuted", Json{{"caseId", caseId_}, {"tool", tool}, {"ok", result.ok}});
    co_return result;
}

platform::Future<bool> CaseGenUiSheet::saveToCase(std::string title, std::string body) {
    if (body.empty()) co_return false;
    auto alive = lifetime_.token();
    const std::string caseId = caseId_;
    auto& container = container_;
    const std::uint64_t session = sessionGeneration();
    try {
        const auto uid = platform::read(container, currentUIDProvider);
        if (!uid) throw std::runtime_error("no signed-in member");
        Comment comment = buildNoteComment(body, caseId, platform::Clock::system().now(), *uid, newUuidText(), title);
        auto repository = platform::read(container, commentRepositoryProvider);
        auto creating = repository->createComment(comment);
        const bool ok = co_await std::move(creating);
        // Saved for a member who has signed out since: the next member's
        // comments are not where it goes.
        if (sessionGeneration() != session) co_return ok;
        if (ok) {
            platform::notifier(container, commentsControllerProvider(caseId))->appendAlreadyPersisted(comment);
            if (alive) uiEvent("CaseGenUiNoteSaved", Json{{"caseId", caseId}, {"commentId", comment.id}});
        }
        co_return ok;
    } catch (...) {
        if (alive) report(std::current_exception(), "_saveToCase()");
    }
    co_return false;
}

void CaseGenUiSheet::showCopiedToast() {
    auto* host = platform::SnackbarHost::of(*this);
    if (!host) return;
    host->showSnackbar({.message = "Copied. Nothing was sent.",
                        .duration = std::chrono::seconds(2),
                        .name = "veska-referral-copied-toast"});
}

// ---------------------------------------------------------------------------
// Entry views

void CaseGenUiSheet::append(std::shared_ptr<Entry> entry) {
    entries_.push_back(entry);
    Gtk::Widget* w = buildEntry(*entry);
    entry->widget = w;
    list_.pack_start(*w, Gtk::PACK_SHRINK);
    w->show_all();
    refreshChrome();
}

Gtk::Widget* CaseGenUiSheet::buildEntry(Entry& entry) {
    auto alive = lifetime_.token();
    switch (entry.kind) {
        case EntryKind::user: {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
            row->set_name("case-genui-user-entry");
            auto* bubble = veskaCardLabel(entry.text, nullptr, "case-genui-user-text");
            bubble->get_style_context()->add_class("veska-card");
            bubble->set_max_width_chars(60);
            row->pack_end(*bubble, Gtk::PACK_SHRINK);
            return row;
        }
        case EntryKind::text: {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            box->set_name("case-genui-text-entry");
            StreamingMarkdown::Options options;
            options.bodyStyle = "text-body-medium";
            auto* md = Gtk::make_managed<StreamingMarkdown>(options);
            md->setText(dentalTrim(entry.text), busy_);
            entry.markdown = md;
            box->pack_start(*md, Gtk::PACK_SHRINK);
            auto* copy = Gtk::make_managed<Gtk::Button>();
            copy->set_name("genui-copy-text");
            copy->set_relief(Gtk::RELIEF_NONE);
            copy->set_halign(Gtk::ALIGN_START);
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            auto* glyph = Gtk::make_managed<MIcon>("content_copy", 14);
            a11y::exclude(*glyph);
            content->pack_start(*glyph, Gtk::PACK_SHRINK);
            content->pack_start(*veskaCardLabel("Copy", "veska-small"), Gtk::PACK_SHRINK);
            copy->add(*content);
            a11y::setName(*copy, "Copy");
            Entry* e = &entry;
            copy->signal_clicked().connect([this, alive, e, copy] {
                auto copying = copyToClipboard(*copy, dentalTrim(e->text));
                copying
                    .then([this, alive](bool ok) {
                        if (!ok || !alive) return;
                        if (auto* host = platform::SnackbarHost::of(*this))
                            host->showSnackbar({.message = "Copied", .duration = std::chrono::seconds(2)});
                    })
                    .ignore();
            });
            box->pack_start(*copy, Gtk::PACK_SHRINK);
            return box;
        }
        case EntryKind::surface: {
            auto* view = Gtk::make_managed<platform::genui::SurfaceView>(*conversation_, entry.surfaceId);
            entry.surface = view;
            return view;
        }
        case EntryKind::thinking: {
            auto* section = Gtk::make_managed<VeskaThinkingSection>(*entry.trace);
            entry.thinking = section;
            return section;
        }
        case EntryKind::plan: {
            auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            holder->set_name("case-genui-plan-" + entry.planId);
            entry.planHolder = holder;
            return holder;
        }
        case EntryKind::run: return Gtk::make_managed<VeskaToolRunNote>(*entry.run);
        case EntryKind::action: {
            VeskaActionCard::Options options;
            options.onResult = [this, alive](const VeskaToolResult&) {
                if (alive) autoScroll();
            };
            options.timeout = std::chrono::seconds(30);
            return Gtk::make_managed<VeskaActionCard>(
                *entry.proposal,
                [this](std::string tool, Json arguments, std::optional<std::string> token) {
                    return runTool(std::move(tool), std::move(arguments), std::move(token));
                },
                std::move(options), entry.cardState);
        }
    }
    return Gtk::make_managed<Gtk::Box>();
}

void CaseGenUiSheet::refreshPlanEntries(const std::string& planId) {
    for (auto& e : entries_) {
        if (e->kind != EntryKind::plan || e->planId != planId || !e->planHolder) continue;
        for (Gtk::Widget* c : e->planHolder->get_children()) e->planHolder->remove(*c);
        auto it = plans_.find(planId);
        if (it == plans_.end()) continue;
        const VeskaPlan& plan = it->second;
        auto alive = lifetime_.token();
        VeskaPlanCard::Actions actions;
        actions.onAdvance = [this, alive, planId](std::string) {
            return alive ? advancePlan(planId) : platform::Future<bool>::ready(false);
        };
        actions.onResume = [this, alive, planId] { return alive ? resumePlan(planId) : platform::Future<bool>::ready(false); };
        actions.onCancel = [this, alive, planId] { return alive ? cancelPlan(planId) : platform::Future<bool>::ready(false); };
        std::optional<std::string> failure;
        if (auto f = planFailures_.find(planId); f != planFailures_.end()) failure = f->second;
        auto* card = Gtk::make_managed<VeskaPlanCard>(
            plan, std::move(actions), failure,
            cardStates_->of<VeskaPlanStepperState>(VeskaPlanCard::stepperIdentity(plan)));
        e->planHolder->pack_start(*card, Gtk::PACK_SHRINK);
        card->show_all();
    }
}

void CaseGenUiSheet::autoScroll() {
    if (scrollScheduled_) return;
    scrollScheduled_ = true;
    auto alive = lifetime_.token();
    platform::EventLoop::current().addPostFrameCallback([this, alive] {
        if (!alive) return;
        scrollScheduled_ = false;
        auto adj = scroll_.get_vadjustment();
        if (adj) adj->set_value(adj->get_upper() - adj->get_page_size());
    });
}

}  // namespace quorvane

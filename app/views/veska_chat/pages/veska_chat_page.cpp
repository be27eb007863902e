#include "app/views/veska_chat/pages/veska_chat_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/config/router/records/cases.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/veska_chat/components/session_drawer.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/chat/components/ai_message_box.h"
#include "app/views/chat/components/message_bubble.h"
#include "app/views/chat/components/messages_list_order.h"
#include "app/views/chat/components/messages_list_view.h"
#include "app/views/main/main_page.h"
#include "app/views/veska_chat/components/veska_thinking_section.h"
#include "app/views/veska_chat/genui/components/plan_stepper.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_case_results_card.h"
#include "app/views/veska_chat/genui/veska_plan_card.h"
#include "app/views/veska_chat/pages/veska_composer.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/tween.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr const char* kVeskaPageCss =
    ".veska-app-bar { padding: 4px 8px; border-bottom: 1px solid alpha(@outline, 0.2); }\n"
    ".veska-app-title { font-size: 18px; font-weight: 600; }\n"
    ".veska-app-icon { color: @primary; }\n"
    ".veska-welcome-icon { color: alpha(@primary, 0.7); }\n"
    ".veska-welcome-title { font-weight: 700; }\n"
    ".veska-welcome-text { color: alpha(@on_surface, 0.7); }\n"
    ".veska-starters-heading { font-weight: 600; }\n"
    ".veska-starter { border: 1px solid alpha(@outline, 0.3); border-radius: 8px; padding: 12px;"
    " background: none; }\n"
    ".veska-starter label { font-size: 13px; }\n"
    ".veska-error-strip { border-radius: 12px; background-color: alpha(@error_container, 0.6);"
    " border: 1px solid alpha(@error, 0.3); padding: 8px 8px 8px 16px; }\n"
    ".veska-error-strip label { color: @on_error_container; }\n"
    ".veska-error-strip .veska-error-icon { color: @error; }\n"
    ".veska-disclaimer { font-size: 12px; color: @on_surface_variant; }\n"
    ".veska-drawer { background-color: @surface; box-shadow: 0 0 12px alpha(black, 0.25); }\n"
    ".veska-scrim, .veska-scrim:hover, .veska-scrim:active { background-color: alpha(black, 0.32);"
    " background-image: none; border: none; border-radius: 0; box-shadow: none; }\n"
    ".veska-transcript scrolledwindow, .veska-transcript viewport { background-color: transparent; }\n";

constexpr int kVeskaTab = 2;

std::string pageTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

template <class V>
const V* veskaMapFind(const VeskaMap<V>& map, const std::string& key) {
    if (!map) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

// The page's column: no wider than the content width, centred, and as tall
// as the space (the transcript scrolls inside it).
class VeskaContentColumn : public Gtk::Bin {
public:
    explicit VeskaContentColumn(Gtk::Widget* child) {
        set_hexpand(true);
        set_vexpand(true);
        add(*child);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* c = get_child()) {
            c->get_preferred_width(minimum, natural);
            natural = std::min(natural, kVeskaContentWidth);
            minimum = std::min(minimum, natural);
        }
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* c = get_child()) c->get_preferred_height_for_width(std::min(width, kVeskaContentWidth), minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* c = get_child()) c->get_preferred_height(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gtk::Widget* c = get_child();
        if (!c || !c->get_visible()) return;
        Gtk::Allocation a = allocation;
        const int w = std::min(allocation.get_width(), kVeskaContentWidth);
        a.set_x(allocation.get_x() + (allocation.get_width() - w) / 2);
        a.set_width(w);
        c->size_allocate(a);
    }
};

}  // namespace

// One message of the transcript with what the answer carries under it.
class VeskaTranscriptItem : public Gtk::Box {
public:
    struct Build {
        const VeskaChatState& state;
        std::optional<std::string> uid;
        std::shared_ptr<VeskaChatController> controller;
        int ownWidth = 0;
        VeskaCardStates& cards;
        Gtk::Widget& context;
        // The first time this message is on screen.
        bool firstShown = true;
    };

    VeskaTranscriptItem(VeskaMessagesListView& owner, const Message& message, const Build& b)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), owner_(owner), id_(message.id), controller_(b.controller) {
        set_name("veska-item-" + message.id);
        set_hexpand(true);
        set_margin_start(16);
        set_margin_end(16);
        const VeskaChatState& s = b.state;
        const bool pending = s.pendingAiMessageId && *s.pendingAiMessageId == id_;
        const Message* liveMessage = pending ? s.messages.find(id_) : nullptr;
        const Message& m = liveMessage ? *liveMessage : message;
        const VeskaThinkingTrace* trace = veskaMapFind(s.thinking, id_);
        if (trace) {
            thinking_ = Gtk::make_managed<VeskaThinkingSection>(
                *trace, b.cards.of<VeskaThinkingSectionState>("veska-thinking-" + id_));
            thinking_->set_name("veska-thinking-" + id_);
            pack_start(*thinking_, Gtk::PACK_SHRINK);
        }
        MessageBubble::Params first = params(s, m, b.uid, b.ownWidth);
        first.answerFadesIn = b.firstShown;
        bubble_ = Gtk::make_managed<MessageBubble>(std::move(first));
        pack_start(*bubble_, Gtk::PACK_SHRINK);
        auto controller = controller_;
        if (const auto* runs = veskaMapFind(s.toolRuns, id_)) {
            for (std::size_t i = 0; i < runs->size(); ++i) {
                const VeskaToolRun& run = (*runs)[i];
                if (run.cases().empty()) continue;
                Gtk::Widget* ctx = this;
                auto* card = Gtk::make_managed<VeskaCaseResultsCard>(
                    run,
                    [ctx](const std::string& caseId) {
                        CaseDetailPageRoute route;
                        route.caseId = caseId;
                        if (platform::Router* r = platform::routerOf(*ctx)) route.push(*r).ignore();
                    },
                    [controller](const std::string& caseId, const std::string& title) { controller->pinCase(caseId, title); },
                    s.pinnedCaseId);
                if (card->empty()) continue;
                keyed("veska-run-" + id_ + "-" + std::to_string(i), *card);
            }
        }
        if (const auto* proposals = veskaMapFind(s.toolProposals, id_)) {
            for (std::size_t i = 0; i < proposals->size(); ++i) {
                const std::string identity = "veska-action-" + id_ + "-" + std::to_string(i);
                VeskaActionCard::Options o;
                auto* card = Gtk::make_managed<VeskaActionCard>(
                    (*proposals)[i],
                    [controller](std::string tool, nlohmann::ordered_json arguments, std::optional<std::string> token) {
                        return controller->runTool(std::move(tool), std::move(arguments), std::move(token));
                    },
                    o, b.cards.of<VeskaActionCardState>(identity));
                keyed(identity, *card);
            }
        }
        if (const auto* planIds = veskaMapFind(s.planIdsByMessage, id_)) {
            for (const std::string& planId : *planIds) {
                const VeskaPlan* plan = veskaMapFind(s.plans, planId);
                if (!plan) continue;
                VeskaPlanCard::Actions actions;
                const std::string p = planId;
                actions.onAdvance = [controller, p](std::string stepKey) {
                    return controller->advancePlanStep(p, std::move(stepKey));
                };
                actions.onResume = [controller, p] { return controller->resumePlan(p); };
                actions.onCancel = [controller, p] { return controller->cancelPlan(p); };
                const std::string* failure = veskaMapFind(s.planFailures, planId);
                auto* card = Gtk::make_managed<VeskaPlanCard>(
                    *plan, actions, failure ? std::optional<std::string>(*failure) : std::nullopt,
                    b.cards.of<VeskaPlanStepperState>(VeskaPlanCard::stepperIdentity(*plan)));
                keyed("veska-plan-" + id_ + "-" + planId, *card);
            }
        }
        show_all();
        uid_ = b.uid;
        ownWidth_ = b.ownWidth;
    }

    ~VeskaTranscriptItem() override { owner_.itemGone(this); }

    const std::string& id() const { return id_; }

    // The pending answer's live text and thinking.
    bool live(const VeskaChatState& s) {
        const Message* m = s.messages.find(id_);
        if (!m) return false;
        bool changed = false;
        if (m->message != bubble_->params().message.message) {
            bubble_->update(params(s, *m, uid_, ownWidth_));
            changed = true;
        }
        if (thinking_)
            if (const VeskaThinkingTrace* trace = veskaMapFind(s.thinking, id_); trace && !(*trace == thinking_->trace())) {
                thinking_->setTrace(*trace);
                changed = true;
            }
        return changed;
    }

    void setOwnWidth(int width) {
        ownWidth_ = width;
        MessageBubble::Params p = bubble_->params();
        p.maxOwnWidth = width;
        bubble_->update(std::move(p));
    }

private:
    // A card under its identity in the transcript; the card keeps its own key.
    void keyed(const std::string& identity, Gtk::Widget& card) {
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        holder->set_name(identity);
        holder->pack_start(card, Gtk::PACK_SHRINK);
        pack_start(*holder, Gtk::PACK_SHRINK);
    }

    MessageBubble::Params params(const VeskaChatState& s, const Message& m, const std::optional<std::string>& uid,
                                 int ownWidth) {
        MessageBubble::Params p;
        p.message = m;
        p.isOwn = uid && m.creatorId == *uid;
        const bool answer = m.messageType == MessageType::ai;
        std::optional<std::string> lastId, lastAiId;
        if (!s.messages.empty()) lastId = s.messages.back().id;
        for (std::size_t i = s.messages.size(); i-- > 0;)
            if (s.messages[i].messageType == MessageType::ai) {
                lastAiId = s.messages[i].id;
                break;
            }
        const bool pending = s.pendingAiMessageId && *s.pendingAiMessageId == m.id;
        if (!p.isOwn && answer && lastAiId == m.id && !s.isLoading) {
            auto controller = controller_;
            p.regenerate = [controller] { controller->regenerateLastResponse().ignore(); };
            p.regenerateDeeper = [controller] { controller->regenerateLastResponse(VeskaEffort::deep).ignore(); };
        }
        if (const VeskaTurnMeta* meta = veskaMapFind(s.turnMeta, m.id)) p.meta = meta->display();
        p.typing = answer && m.message.empty() && (pending || (s.isLoading && lastId == m.id));
        p.streaming = answer && pending;
        p.maxOwnWidth = ownWidth;
        return p;
    }

    VeskaMessagesListView& owner_;
    std::string id_;
    std::shared_ptr<VeskaChatController> controller_;
    std::optional<std::string> uid_;
    int ownWidth_ = 0;
    MessageBubble* bubble_ = nullptr;
    VeskaThinkingSection* thinking_ = nullptr;
};

// ---------------------------------------------------------------------------

std::string veskaErrorCopy(const std::string& error) {
    if (error == kVeskaStreamInterrupted) return "Veska stopped part way through. The answer above is incomplete.";
    if (error == kVeskaFailedResponse) return "Veska couldn't answer that. Try again in a moment.";
    if (error == kVeskaFailedHistory) return "We couldn't load your past conversations.";
    if (error == kVeskaFailedConversation) return "We couldn't open that conversation.";
    if (error == kVeskaFailedRegenerate) return "Veska couldn't rewrite that answer.";
    return "Something went wrong with Veska.";
}

bool veskaIsHistoryError(const std::string& error) {
    return error == kVeskaFailedHistory || error == kVeskaFailedConversation;
}

bool veskaErrorHasRetry(const std::string& error) {
    return veskaIsHistoryError(error) || error == kVeskaStreamInterrupted || error == kVeskaFailedResponse ||
           error == kVeskaFailedRegenerate;
}

int veskaUserBubbleMaxWidth(int windowWidth) {
    const int content = std::min(windowWidth, kVeskaContentWidth);
    return static_cast<int>(0.8 * content);
}

const std::vector<std::string>& veskaConversationStarters() {
    static const std::vector<std::string> starters{
        "What are the latest guidelines for root canal procedures?",
        "How should I handle a patient with dental anxiety?",
        "What are the best practices for infection control?",
        "Explain the differences between composite and amalgam fillings",
    };
    return starters;
}

// ---------------------------------------------------------------------------

VeskaErrorStrip::VeskaErrorStrip(const std::string& message, std::function<void()> onDismiss,
                                 std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
    set_name("veska-error-strip");
    get_style_context()->add_class("veska-error-strip");
    set_margin_start(20);
    set_margin_end(20);
    set_margin_bottom(4);
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 20);
    icon->get_style_context()->add_class("veska-error-icon");
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    message_.set_text(message);
    message_.set_name("veska-error-message");
    message_.set_xalign(0);
    message_.set_line_wrap(true);
    pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(message_, true);
    if (onRetry) {
        retry_ = Gtk::make_managed<Gtk::Button>("Try again");
        retry_->set_name("veska-error-retry");
        retry_->set_relief(Gtk::RELIEF_NONE);
        retry_->set_valign(Gtk::ALIGN_CENTER);
        retry_->signal_clicked().connect(std::move(onRetry));
        pack_start(*retry_, Gtk::PACK_SHRINK);
    }
    dismiss_.set_name("veska-error-dismiss");
    dismiss_.set_relief(Gtk::RELIEF_NONE);
    dismiss_.set_tooltip_text("Dismiss");
    dismiss_.set_size_request(48, 48);
    auto* close = Gtk::make_managed<MIcon>("close", 18);
    a11y::exclude(*close);
    dismiss_.add(*close);
    a11y::setName(dismiss_, "Dismiss");
    dismiss_.signal_clicked().connect(std::move(onDismiss));
    pack_start(dismiss_, Gtk::PACK_SHRINK);
    show_all();
}

// ---------------------------------------------------------------------------

VeskaMessagesListView::VeskaMessagesListView(platform::ProviderContainer& container, std::function<int()> ownBubbleWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), ownBubbleWidth_(std::move(ownBubbleWidth)) {
    set_name("veska-transcript");
    get_style_context()->add_class("veska-transcript");
    list_ = Gtk::make_managed<MessagesListView>([this](const Message& m) { return buildItem(m); }, "Conversation with Veska");
    list_->set_vexpand(true);
    pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
    platform::ProviderBinding::watch(*this, container_, veskaChatControllerProvider,
                                     [this](const VeskaChatState& s) { onState(s); });
    show_all();
}

VeskaMessagesListView::~VeskaMessagesListView() {
    lifetime_.end();
    liveItems_.clear();
}

void VeskaMessagesListView::itemGone(VeskaTranscriptItem* item) {
    if (!lifetime_.token()) return;
    auto it = liveItems_.find(item->id());
    if (it != liveItems_.end() && it->second == item) liveItems_.erase(it);
}

void VeskaMessagesListView::onState(const VeskaChatState& s) {
    state_ = s;
    VeskaTranscriptShape shape(s);
    if (shape_ && *shape_ == shape) {
        // Only the pending answer grew: its row follows by itself.
        if (s.pendingAiMessageId)
            if (auto it = liveItems_.find(*s.pendingAiMessageId); it != liveItems_.end())
                if (it->second->live(s)) ++liveUpdates_;
        return;
    }
    shape_ = std::move(shape);
    ++rebuilds_;
    // The member's id, read once per build without following it.
    const platform::AsyncValue<std::string> uid = platform::read(container_, currentUIDAsyncProvider);
    uid_ = uid.valueOrNull() ? std::optional<std::string>(*uid.valueOrNull()) : std::nullopt;
    // Forget what left the conversation (another session, a dropped answer).
    std::set<std::string> present;
    for (std::size_t i = 0; i < s.messages.size(); ++i) present.insert(s.messages[i].id);
    std::erase_if(shownIds_, [&](const std::string& id) { return !present.count(id); });
    list_->setMessages(s.messages.toVector());
    list_->rebuildItems();
}

Gtk::Widget* VeskaMessagesListView::buildItem(const Message& message) {
    // A row drawn again (a card came, the turn ended) keeps its answer on
    // screen: only a message's first showing fades in.
    const bool firstShown = shownIds_.insert(message.id).second;
    VeskaTranscriptItem::Build b{state_, uid_, platform::notifier(container_, veskaChatControllerProvider),
                                 ownBubbleWidth_ ? ownBubbleWidth_() : 0, cardStates_, *this, firstShown};
    auto* item = Gtk::make_managed<VeskaTranscriptItem>(*this, message, b);
    if (state_.pendingAiMessageId && *state_.pendingAiMessageId == message.id) liveItems_[message.id] = item;
    return item;
}

void VeskaMessagesListView::ownWidthChanged() { list_->rebuildItems(); }

void VeskaMessagesListView::scrollToNewest() {
    const auto& keys = list_->list().keys();
    if (keys.empty()) return;
    const std::string newest = keys.back();
    auto adjustment = list_->get_vadjustment();
    const double from = adjustment->get_value();
    const double to = adjustment->get_upper() - adjustment->get_page_size();
    if (to - from < 1) {
        list_->list().scrollToKey(newest, 1.0);
        return;
    }
    platform::TweenOptions o;
    o.duration = std::chrono::milliseconds(300);
    o.curve = platform::Curve::easeOut;
    o.reducedMotion = platform::reducedMotionFor(*this);
    auto alive = lifetime_.token();
    scroll_.start(o, [this, adjustment, from, to, alive, newest](double t) {
        if (!alive) return;
        adjustment->set_value(platform::lerp(from, to, t));
        // The rows measured on the way may move the end: land on the newest.
        if (t >= 1) list_->list().scrollToKey(newest, 1.0);
    }).ignore();
}

// ---------------------------------------------------------------------------

VeskaChatPage::VeskaChatPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    installScreenStyleOnce("veska-chat-page", kVeskaPageCss);
    set_name("veska-chat-page");
    set_hexpand(true);
    set_vexpand(true);

    // App bar.
    appBar_.set_name("veska-app-bar");
    appBar_.get_style_context()->add_class("veska-app-bar");
    conversations_.set_name("veska-conversations-button");
    conversations_.set_relief(Gtk::RELIEF_NONE);
    conversations_.set_tooltip_text("Conversations");
    conversations_.add(*Gtk::make_managed<MIcon>("history", 22));
    a11y::setName(conversations_, "Conversations");
    conversations_.signal_clicked().connect([this] { openDrawer(); });
    conversations_.get_child()->show();
    conversations_.set_no_show_all(true);
    appBar_.pack_start(conversations_, Gtk::PACK_SHRINK);
    auto* icon = Gtk::make_managed<MIcon>("psychology", 24);
    icon->get_style_context()->add_class("veska-app-icon");
    a11y::exclude(*icon);
    appBar_.pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Veska");
    title->get_style_context()->add_class("veska-app-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    appBar_.pack_start(*title, Gtk::PACK_SHRINK);
    newChat_.set_name("veska-new-chat");
    newChat_.set_relief(Gtk::RELIEF_NONE);
    newChat_.set_tooltip_text("New chat");
    newChat_.add(*Gtk::make_managed<MIcon>("add_comment", 22));
    a11y::setName(newChat_, "New chat");
    newChat_.set_margin_end(8);
    newChat_.signal_clicked().connect([this] { controller()->startNewChat(); });
    appBar_.pack_end(newChat_, Gtk::PACK_SHRINK);
    pack_start(appBar_, Gtk::PACK_SHRINK);

    // History pane (wide windows).
    historyPane_ = Gtk::make_managed<VeskaSessionList>(container_, VeskaSessionList::Options{nullptr, false});
    historyPane_->set_size_request(kVeskaHistoryWidth, -1);
    historyBox_.pack_start(*historyPane_, Gtk::PACK_SHRINK);
    historyBox_.pack_start(historyDivider_, Gtk::PACK_SHRINK);
    historyPane_->show_all();
    historyDivider_.show();
    historyBox_.set_no_show_all(true);
    main_.pack_start(historyBox_, Gtk::PACK_SHRINK);

    // Body.
    bodyStack_.set_name("veska-body");
    bodyStack_.set_vexpand(true);
    bodyStack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    auto* loading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    loading->set_name("veska-loading");
    loading->set_valign(Gtk::ALIGN_CENTER);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_size_request(32, 32);
    loading->pack_start(*spinner, Gtk::PACK_SHRINK);
    loading->pack_start(*Gtk::make_managed<Gtk::Label>("Initializing Veska..."), Gtk::PACK_SHRINK);
    bodyStack_.add(*Gtk::make_managed<VeskaContentColumn>(loading), "loading");
    errorHolder_.set_name("veska-history-error");
    errorHolder_.set_valign(Gtk::ALIGN_CENTER);
    bodyStack_.add(errorHolder_, "error");
    transcript_ = Gtk::make_managed<VeskaMessagesListView>(
        container_, [this] { return veskaUserBubbleMaxWidth(windowWidth_ > 0 ? windowWidth_ : kVeskaContentWidth); });
    bodyStack_.add(*Gtk::make_managed<VeskaContentColumn>(transcript_), "transcript");
    bodyStack_.add(*buildWelcome(), "welcome");
    column_.pack_start(bodyStack_, Gtk::PACK_EXPAND_WIDGET);
    column_.pack_start(stripHolder_, Gtk::PACK_SHRINK);

    // Composer and disclaimer.
    auto* composerArea = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    composerArea->set_margin_start(20);
    composerArea->set_margin_end(20);
    composerArea->set_margin_top(8);
    composerArea->set_margin_bottom(8);
    composer_ = createVeskaComposer(container_, [this] { scrollToNewest(); });
    composerArea->pack_start(*composer_, Gtk::PACK_SHRINK);
    auto* disclaimer = Gtk::make_managed<Gtk::Label>(kVeskaDisclaimer);
    disclaimer->set_name("veska-footer-disclaimer");
    disclaimer->set_line_wrap(true);
    disclaimer->set_justify(Gtk::JUSTIFY_CENTER);
    disclaimer->get_style_context()->add_class("veska-disclaimer");
    composerArea->pack_start(*disclaimer, Gtk::PACK_SHRINK);
    auto* composerColumn = Gtk::make_managed<VeskaContentColumn>(composerArea);
    composerColumn->set_vexpand(false);
    column_.pack_start(*composerColumn, Gtk::PACK_SHRINK);

    overlay_.add(column_);
    // The drawer (narrow windows): a scrim and the list sliding in from the left.
    scrim_.set_name("veska-drawer-scrim");
    scrim_.get_style_context()->add_class("veska-scrim");
    scrim_.set_can_focus(false);
    a11y::exclude(scrim_);
    scrim_.signal_clicked().connect([this] { closeDrawer(); });
    scrim_.set_no_show_all(true);
    overlay_.add_overlay(scrim_);
    drawer_.set_name("veska-drawer");
    drawer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
    drawer_.set_halign(Gtk::ALIGN_START);
    drawer_.set_valign(Gtk::ALIGN_FILL);
    drawerList_ = Gtk::make_managed<VeskaSessionDrawer>(container_, [this] { closeDrawer(); });
    drawerList_->get_style_context()->add_class("veska-drawer");
    drawerList_->set_size_request(300, -1);
    drawer_.add(*drawerList_);
    drawer_.set_reveal_child(false);
    drawerList_->show_all();
    drawer_.set_no_show_all(true);
    overlay_.add_overlay(drawer_);
    main_.pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(main_, Gtk::PACK_EXPAND_WIDGET);

    add_events(Gdk::KEY_PRESS_MASK);
    signal_key_press_event().connect(
        [this](GdkEventKey* e) {
            if (e->keyval == GDK_KEY_Escape && drawerOpen()) {
                closeDrawer();
                return true;
            }
            return false;
        },
        false);

    signal_size_allocate().connect([this](Gtk::Allocation&) {
        auto* top = get_toplevel();
        if (pinnedWidth_) return;
        const int w = top && top->get_is_toplevel() ? top->get_allocated_width() : get_allocated_width();
        if (w != windowWidth_) {
            auto alive = lifetime_.token();
            Glib::signal_idle().connect_once([this, alive, w] {
                if (alive && !pinnedWidth_) setWindowWidth(w);
            });
        }
    });
    // Shown again after another tab: the first load and the intent drain.
    signal_map().connect([this] { firstLoad(); });

    platform::ProviderBinding::watch(*this, container_, veskaChatControllerProvider.select([](const VeskaChatState& s) {
        return View{!s.messages.empty(), s.isLoading, s.error};
    }),
                                     [this](const View& v) { onView(v); });
    platform::ProviderBinding::watch(*this, container_, pendingVeskaIntentProvider,
                                     [this](const std::optional<VeskaIntent>& intent) {
                                         if (intent) scheduleIntentDrain();
                                     });
    show_all();
    applyWidth();
    // A stack shows only a shown child: the body is chosen again now.
    onView(view_);
}

VeskaChatPage::~VeskaChatPage() { lifetime_.end(); }

std::shared_ptr<VeskaChatController> VeskaChatPage::controller() {
    return platform::notifier(container_, veskaChatControllerProvider);
}

Gtk::Widget* VeskaChatPage::buildWelcome() {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("veska-welcome");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_margin_start(24);
    box->set_margin_top(16);
    box->set_margin_end(24);
    box->set_margin_bottom(24);
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>("psychology", 60);
    icon->get_style_context()->add_class("veska-welcome-icon");
    a11y::exclude(*icon);
    icon->set_margin_bottom(16);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Welcome to Veska");
    title->get_style_context()->add_class("text-title-large");
    title->get_style_context()->add_class("veska-welcome-title");
    title->set_margin_bottom(8);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(
        "Ask about procedures, materials, radiographs, pharmacology or coding. Keep patient details out.");
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->get_style_context()->add_class("text-body-medium");
    text->get_style_context()->add_class("veska-welcome-text");
    text->set_margin_bottom(20);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>("Try asking:");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("veska-starters-heading");
    heading->set_margin_bottom(12);
    box->pack_start(*heading, Gtk::PACK_SHRINK);
    starters_.set_name("veska-starters");
    int i = 0;
    for (const std::string& starter : veskaConversationStarters()) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_name("veska-starter-" + std::to_string(i++));
        b->get_style_context()->add_class("veska-starter");
        auto* l = Gtk::make_managed<Gtk::Label>(starter);
        l->set_xalign(0);
        l->set_line_wrap(true);
        b->add(*l);
        a11y::setName(*b, starter);
        const std::string prompt = starter;
        b->signal_clicked().connect([this, prompt] { controller()->sendMessageStreaming(prompt).ignore(); });
        starters_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    box->pack_start(starters_, Gtk::PACK_SHRINK);
    scroll->add(*Gtk::make_managed<VeskaContentColumn>(box));
    return scroll;
}

void VeskaChatPage::onView(const View& v) {
    view_ = v;
    const bool historyError = !v.hasMessages && v.error && veskaIsHistoryError(*v.error);
    if (v.isLoading && !v.hasMessages) {
        body_ = Body::loading;
    } else if (historyError) {
        body_ = Body::historyError;
    } else if (v.hasMessages) {
        body_ = Body::transcript;
    } else {
        body_ = Body::welcome;
    }
    for (Gtk::Widget* c : errorHolder_.get_children()) platform::discardChild(errorHolder_, *c);
    if (body_ == Body::historyError) {
        const std::string error = *v.error;
        MErrorState::Params p;
        p.title = veskaErrorCopy(error);
        p.icon = "cloud_off";
        p.onRetry = [this, error] { retry(error); };
        auto* state = Gtk::make_managed<MErrorState>(p);
        errorHolder_.pack_start(*state, Gtk::PACK_SHRINK);
        errorHolder_.show_all();
    }
    static const char* names[] = {"loading", "error", "transcript", "welcome"};
    bodyStack_.set_visible_child(names[static_cast<int>(body_)]);

    for (Gtk::Widget* c : stripHolder_.get_children()) platform::discardChild(stripHolder_, *c);
    strip_ = nullptr;
    if (v.error && !historyError) {
        const std::string error = *v.error;
        std::function<void()> onRetry;
        if (veskaErrorHasRetry(error)) onRetry = [this, error] { retry(error); };
        strip_ = Gtk::make_managed<VeskaErrorStrip>(veskaErrorCopy(error), [this] { controller()->dismissError(); }, onRetry);
        stripHolder_.pack_start(*strip_, Gtk::PACK_SHRINK);
        stripHolder_.show_all();
    }
}

void VeskaChatPage::retry(const std::string& error) {
    if (veskaIsHistoryError(error)) {
        controller()->retryHistoryLoad().ignore();
    } else {
        controller()->regenerateLastResponse().ignore();
    }
}

bool VeskaChatPage::tabShown() {
    const std::optional<int> index = MainTabScope::selectedIndexOf(*this);
    return !index || *index == kVeskaTab;
}

void VeskaChatPage::firstLoad() {
    if (!tabShown()) return;
    scheduleIntentDrain();
    if (firstLoadDone_) return;
    firstLoadDone_ = true;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (!alive) return;
        controller()->loadChatHistoryIfNeeded(!wide_).ignore();
    });
}

void VeskaChatPage::scheduleIntentDrain() {
    if (drainScheduled_) return;
    drainScheduled_ = true;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (!alive) return;
        drainScheduled_ = false;
        drainIntent();
    });
}

void VeskaChatPage::drainIntent() {
    if (!tabShown()) return;
    auto pending = platform::notifier(container_, pendingVeskaIntentProvider);
    const std::optional<VeskaIntent> intent = pending->take();
    if (!intent) return;
    if (!intent->openHistory) {
        // A follow-up is what the member types next.
        if (composer_) focusVeskaComposer(*composer_);
        if (intent->sessionId) {
            controller()->switchSession(*intent->sessionId).ignore();
            return;
        }
        const std::string prompt = pageTrimmed(intent->prompt.value_or(""));
        if (prompt.empty()) return;
        auto c = controller();
        c->startNewChat();
        c->sendMessageStreaming(prompt).ignore();
        return;
    }
    if (wide_) {
        historyPane_->filterField().grab_focus();
    } else {
        openDrawer();
    }
}

void VeskaChatPage::pinWindowWidth(int width) {
    pinnedWidth_ = width;
    setWindowWidth(width);
}

void VeskaChatPage::setWindowWidth(int width) {
    if (width <= 0) return;
    const bool widthChanged = width != windowWidth_;
    windowWidth_ = width;
    const bool wide = width >= kVeskaWideThreshold;
    if (wide != wide_) {
        wide_ = wide;
        applyWidth();
    }
    if (widthChanged && transcript_) transcript_->ownWidthChanged();
}

void VeskaChatPage::applyWidth() {
    historyBox_.set_visible(wide_);
    if (wide_) {
        closeDrawer();
    }
    conversations_.set_visible(!wide_);
}

bool VeskaChatPage::drawerOpen() const { return drawer_.get_visible() && drawer_.get_reveal_child(); }

void VeskaChatPage::openDrawer() {
    if (wide_) return;
    scrim_.show();
    drawer_.show();
    drawer_.set_reveal_child(true);
    drawerList_->list().filterField().grab_focus();
}

void VeskaChatPage::closeDrawer() {
    const bool wasOpen = drawerOpen();
    drawer_.set_reveal_child(false);
    drawer_.hide();
    scrim_.hide();
    if (wasOpen) conversations_.grab_focus();
}

void VeskaChatPage::scrollToNewest() {
    if (body_ == Body::transcript && transcript_) transcript_->scrollToNewest();
}

}  // namespace quorvane

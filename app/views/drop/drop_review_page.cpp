#include "app/views/drop/drop_review_page.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/api/grpc_remote_flags.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// Text shown as written: never markup.
Gtk::Label* dropLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Button* dropButton(const std::string& text, const std::string& key) {
    auto* b = Gtk::make_managed<Gtk::Button>(text);
    a11y::setKey(*b, key);
    a11y::setName(*b, text);
    return b;
}

void dropClear(Gtk::Container& box) {
    for (auto* child : box.get_children()) platform::discardChild(box, *child);
}

const char* dropBandLabel(DropBand band) {
    switch (band) {
        case DropBand::ready: return "Ready";
        case DropBand::check: return "Check these";
        case DropBand::unknown: return "Not sure what this is";
    }
    return "";
}

}  // namespace

const platform::Provider<bool> dropInboxEnabledProvider("dropInboxEnabledProvider", [](platform::Ref ref) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError()) return false;
    const RemoteFlags* loaded = flags.valueOrNull();
    return loaded != nullptr && loaded->switchOn("drop_inbox");
});

platform::DatePickerOptions dropDatePickerOptions(const std::string& fieldText, platform::CivilDate today) {
    platform::DatePickerOptions options;
    options.firstDate = platform::CivilDate(1990, 1, 1);
    options.lastDate = platform::CivilDate(today.year() + 1, 12, 31);
    const std::optional<platform::CivilDate> typed = platform::CivilDate::parse(fieldText);
    options.initialDate = platform::DateBounds::of(options.firstDate, options.lastDate).clamp(typed.value_or(today));
    return options;
}

// One item: its destination and band, its fields (editable for a CE
// certificate in edit mode) and its actions. Kept while the item is open,
// so a field being typed in keeps its focus while the review changes.
class DropItemCard : public Gtk::Box {
public:
    DropItemCard(DropReviewPage& page, std::shared_ptr<DropReviewController> controller, DropItem item)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), page_(page), controller_(std::move(controller)),
          item_(std::move(item)) {
        a11y::setKey(*this, "drop.item." + item_.id);
        get_style_context()->add_class("card");
        set_border_width(12);
        update();
    }
    const std::string& id() const { return item_.id; }

    void update() {
        for (const DropItem& i : controller_->items())
            if (i.id == item_.id) item_ = i;
        // While editing, the inputs stay as they are; only the buttons follow.
        if (editing_ && buttons_) {
            setButtons(controller_->stateOf(item_) == DropCardState::busy);
            return;
        }
        build();
    }

private:
    void build() {
        const bool busy = controller_->stateOf(item_) == DropCardState::busy;
        dropClear(*this);
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        header->pack_start(*dropLabel(dropDestinationLine(item_), "title"), Gtk::PACK_EXPAND_WIDGET);
        if (item_.band) {
            auto* band = dropLabel(dropBandLabel(*item_.band),
                                   *item_.band == DropBand::ready ? "drop-band-ready" : "drop-band-check");
            band->set_line_wrap(false);
            header->pack_start(*band, Gtk::PACK_SHRINK);
        }
        if (item_.type == DropItemType::ceCertificate) {
            edit_ = Gtk::make_managed<Gtk::Button>();
            edit_->set_relief(Gtk::RELIEF_NONE);
            a11y::setKey(*edit_, "drop.item." + item_.id + ".edit");
            edit_->add(*Gtk::make_managed<MIcon>(editing_ ? "check" : "edit", 20));
            edit_->set_tooltip_text(editing_ ? "Done" : "Edit");
            a11y::setName(*edit_, editing_ ? "Done" : "Edit");
            edit_->signal_clicked().connect([this] {
                editing_ = !editing_;
                build();
            });
            header->pack_end(*edit_, Gtk::PACK_SHRINK);
        } else {
            edit_ = nullptr;
        }
        pack_start(*header, Gtk::PACK_SHRINK);
        for (const DropField& field : dropFieldsFor(item_)) {
            const std::string key = "drop.item." + item_.id + "." + field.key;
            if (editing_ && item_.type == DropItemType::ceCertificate && field.editable) {
                pack_start(*inputFor(field, key), Gtk::PACK_SHRINK);
                continue;
            }
            const std::string shown = dropDisplayValue(field, controller_->valueOf(item_, field.key));
            if (shown.empty() && !field.required) continue;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* label = dropLabel(field.label, "dim-label");
            label->set_size_request(120, -1);
            label->set_line_wrap(false);
            row->pack_start(*label, Gtk::PACK_SHRINK);
            Gtk::Label* value = shown.empty() ? dropLabel("Check", "drop-check-chip") : dropLabel(shown);
            a11y::setKey(*value, key);
            if (shown.empty()) a11y::setName(*value, field.label + ": Check");
            row->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
            pack_start(*row, Gtk::PACK_SHRINK);
        }
        buttons_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        const std::string k = "drop.item." + item_.id;
        confirm_ = dropButton("Confirm", k + ".confirm");
        confirm_->get_style_context()->add_class("suggested-action");
        confirm_->signal_clicked().connect([this] { page_.confirmOne(item_).ignore(); });
        notThis_ = dropButton("Not this", k + ".notThis");
        notThis_->signal_clicked().connect([this] { page_.notThis(item_).ignore(); });
        discard_ = dropButton("Discard", k + ".discard");
        discard_->signal_clicked().connect([this] { page_.discard(item_).ignore(); });
        buttons_->pack_start(*confirm_, Gtk::PACK_SHRINK);
        buttons_->pack_start(*notThis_, Gtk::PACK_SHRINK);
        buttons_->pack_start(*discard_, Gtk::PACK_SHRINK);
        open_ = nullptr;
        if (item_.destinationTable == std::string("ce_entries") && item_.destinationId) {
            open_ = dropButton("Open", k + ".open");
            open_->signal_clicked().connect([this] { page_.openFull(item_); });
            buttons_->pack_start(*open_, Gtk::PACK_SHRINK);
        }
        pack_start(*buttons_, Gtk::PACK_SHRINK);
        setButtons(busy);
        show_all();
    }

    void setButtons(bool busy) {
        if (confirm_) confirm_->set_sensitive(!busy && item_.band != DropBand::unknown);
        for (Gtk::Button* b : {notThis_, discard_, open_, edit_})
            if (b) b->set_sensitive(!busy);
    }
    Gtk::Widget* inputFor(const DropField& field, const std::string& key) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        box->pack_start(*dropLabel(field.label, "dim-label"), Gtk::PACK_SHRINK);
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        a11y::setKey(*entry, key);
        a11y::setName(*entry, field.label);
        const std::optional<Json> value = controller_->valueOf(item_, field.key);
        if (field.kind == DropFieldKind::date) {
            // Read-only: a date comes from the picker.
            entry->set_text(value ? (value->is_string() ? value->get<std::string>() : value->dump()) : "");
            entry->set_editable(false);
            entry->set_icon_from_icon_name("x-office-calendar-symbolic", Gtk::ENTRY_ICON_SECONDARY);
            entry->set_icon_tooltip_text("Pick a date", Gtk::ENTRY_ICON_SECONDARY);
            auto pick = [this, entry, field] {
                auto options = dropDatePickerOptions(entry->get_text(),
                                                     platform::CivilDate::fromDateTime(platform::Clock::system().now()));
                options.helpText = field.label;
                auto alive = lifetime_.token();
                platform::showDatePicker(*entry, options).then([this, entry, field, alive](std::optional<platform::CivilDate> day) {
                    if (!alive || !day) return;
                    entry->set_text(day->toString());
                    controller_->setField(item_, field, day->toString());
                }).ignore();
            };
            entry->signal_icon_press().connect([pick](Gtk::EntryIconPosition, const GdkEventButton*) { pick(); });
            entry->signal_activate().connect(pick);
        } else {
            entry->set_text(dropDisplayValue(field, value));
            if (field.kind == DropFieldKind::number) entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
            entry->signal_changed().connect([this, entry, field] { controller_->setField(item_, field, entry->get_text()); });
        }
        box->pack_start(*entry, Gtk::PACK_SHRINK);
        return box;
    }

    DropReviewPage& page_;
    std::shared_ptr<DropReviewController> controller_;
    DropItem item_;
    bool editing_ = false;
    Gtk::Box* buttons_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    Gtk::Button* notThis_ = nullptr;
    Gtk::Button* discard_ = nullptr;
    Gtk::Button* open_ = nullptr;
    Gtk::Button* edit_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

DropReviewPage::DropReviewPage(platform::ProviderContainer& container, std::optional<std::string> batch)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("drop-review-page");
    set_hexpand(true);
    set_vexpand(true);
    auto* bar = PageBar::withBack("Filed for you", *this);
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body_->set_border_width(12);
    scroll->add(*body_);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    bottom_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bottom_->set_border_width(12);
    pack_end(*bottom_, Gtk::PACK_SHRINK);
    show_all();

    switchOn_ = platform::read(container_, dropInboxEnabledProvider);
    if (switchOn_) {
        controller_ = std::make_shared<DropReviewController>(platform::read(container_, dropApiProvider), std::move(batch));
        listener_ = controller_->addListener(lifetime_.guard([this] { render(); }));
        controller_->start().ignore();
    }
    // A switch turned off shows "Not available." at once.
    platform::ProviderBinding::watch(*this, container_, dropInboxEnabledProvider, [this](bool on) {
        switchOn_ = on && controller_ != nullptr;
        render();
    });
    render();
}

DropReviewPage::~DropReviewPage() {
    if (auto close = std::move(closeLook_)) close();
    lifetime_.end();
    if (controller_) controller_->dispose();
}

void DropReviewPage::render() {
    std::string state;
    if (!controller_ || !switchOn_) state = "off";
    else if (controller_->load() == DropLoad::loading) state = "loading";
    else if (controller_->load() == DropLoad::failed) state = "failed";
    else if (controller_->openItems().empty() && controller_->filedIds().empty()) state = "empty";
    else state = "list";
    if (state != "list" || shownState_ != "list") {
        dropClear(*body_);
        cards_ = nullptr;
        cardsById_.clear();
    }
    shownState_ = state;
    dropClear(*bottom_);
    if (state == "off") {
        auto* off = dropLabel("Not available.");
        off->set_xalign(0.5);
        a11y::setKey(*off, "drop.review.off");
        body_->pack_start(*off, Gtk::PACK_EXPAND_WIDGET);
    } else if (state == "loading") {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_size_request(32, 32);
        a11y::setName(*spinner, "Loading what was filed for you");
        body_->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else if (state == "failed") {
        auto* error = dropLabel(controller_->error().value_or("Could not load."));
        a11y::setKey(*error, "drop.review.error");
        body_->pack_start(*error, Gtk::PACK_SHRINK);
        auto* retry = dropButton("Try again", "drop.review.retry");
        retry->set_halign(Gtk::ALIGN_START);
        retry->signal_clicked().connect([this] { controller_->start().ignore(); });
        body_->pack_start(*retry, Gtk::PACK_SHRINK);
    } else if (state == "empty") {
        auto* empty = dropLabel("Nothing to review.");
        empty->set_xalign(0.5);
        a11y::setKey(*empty, "drop.review.empty");
        body_->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
    } else {
        if (!cards_) {
            auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            summary->get_style_context()->add_class("card");
            summary->set_border_width(12);
            a11y::setKey(*summary, "drop.review.summary");
            body_->pack_start(*summary, Gtk::PACK_SHRINK);
            cards_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            body_->pack_start(*cards_, Gtk::PACK_SHRINK);
        }
        auto* summary = dynamic_cast<Gtk::Box*>(body_->get_children().front());
        dropClear(*summary);
        auto* line = dropLabel(controller_->summaryText(), "title");
        a11y::setLiveRegion(*line);
        summary->pack_start(*line, Gtk::PACK_SHRINK);
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        if (const auto looks = controller_->lookRows().size()) {
            auto* lookButton = dropButton("Look at " + std::to_string(looks), "drop.review.look");
            lookButton->signal_clicked().connect([this] { look(); });
            actions->pack_start(*lookButton, Gtk::PACK_SHRINK);
        }
        if (!controller_->openItems().empty()) {
            auto* details = dropButton(showDetails_ ? "Hide details" : "Review details", "drop.review.details");
            details->signal_clicked().connect([this] {
                showDetails_ = !showDetails_;
                render();
            });
            actions->pack_start(*details, Gtk::PACK_SHRINK);
        }
        summary->pack_start(*actions, Gtk::PACK_SHRINK);
        summary->show_all();
        renderCards();
    }
    if (controller_ && switchOn_ && controller_->load() == DropLoad::loaded) {
        const auto ready = controller_->readyRows().size();
        auto* all = dropButton("Confirm " + std::to_string(ready), "drop.review.confirmAll");
        all->get_style_context()->add_class("suggested-action");
        all->set_hexpand(true);
        all->set_sensitive(ready > 0);
        all->signal_clicked().connect([this] { confirmReady().ignore(); });
        bottom_->pack_start(*all, Gtk::PACK_EXPAND_WIDGET);
    }
    body_->show_all();
    bottom_->show_all();
}

void DropReviewPage::renderCards() {
    std::vector<DropItem> open = showDetails_ ? controller_->openItems() : std::vector<DropItem>{};
    std::map<std::string, DropItemCard*> kept;
    for (const DropItem& item : open) {
        auto it = cardsById_.find(item.id);
        if (it != cardsById_.end()) {
            kept[item.id] = it->second;
            it->second->update();
            cardsById_.erase(it);
        } else {
            auto* card = Gtk::make_managed<DropItemCard>(*this, controller_, item);
            cards_->pack_start(*card, Gtk::PACK_SHRINK);
            kept[item.id] = card;
        }
    }
    for (auto& [id, card] : cardsById_) platform::discardChild(*cards_, *card);
    cardsById_ = std::move(kept);
    int place = 0;
    for (const DropItem& item : open) cards_->reorder_child(*cardsById_[item.id], place++);
    cards_->show_all();
}

platform::Future<void> DropReviewPage::confirmOne(DropItem item) {
    auto alive = lifetime_.token();
    auto c = controller_;
    auto confirming = c->confirm(item);
    const std::optional<std::string> text = co_await std::move(confirming);
    if (!alive) co_return;
    if (text) snack(*text);
    else filedSnack({item.id});
}

platform::Future<void> DropReviewPage::discard(DropItem item) {
    auto alive = lifetime_.token();
    auto c = controller_;
    auto discarding = c->discard(item);
    const std::optional<std::string> text = co_await std::move(discarding);
    if (alive && text) snack(*text);
}

platform::Future<void> DropReviewPage::notThis(DropItem item) {
    auto alive = lifetime_.token();
    auto c = controller_;
    auto choosing = platform::showBottomSheet<DropItemType>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<DropItemType>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            box->set_border_width(12);
            auto* title = dropLabel("What is this?", "title");
            a11y::setRole(*title, ATK_ROLE_HEADING);
            box->pack_start(*title, Gtk::PACK_SHRINK);
            std::weak_ptr<platform::DialogHandle<DropItemType>> weak = handle;
            const std::pair<DropItemType, const char*> choices[] = {{DropItemType::ceCertificate, "CE certificate"},
                                                                    {DropItemType::cv, "CV"},
                                                                    {DropItemType::jobPosting, "Job posting"},
                                                                    {DropItemType::practiceInfo, "Practice info"},
                                                                    {DropItemType::question, "Question"}};
            for (const auto& [type, label] : choices) {
                auto* choice = dropButton(label, "drop.retype." + std::string(dropWire(type)));
                choice->set_relief(Gtk::RELIEF_NONE);
                choice->signal_clicked().connect([weak, type = type] {
                    if (auto h = weak.lock()) h->close(type);
                });
                box->pack_start(*choice, Gtk::PACK_SHRINK);
            }
            return box;
        },
        platform::DialogOptions{"What is this?", "Close"});
    const std::optional<DropItemType> chosen = co_await std::move(choosing);
    if (!chosen || !alive) co_return;
    auto retyping = c->retype(item, *chosen);
    const std::optional<std::string> text = co_await std::move(retyping);
    if (alive && text) snack(*text);
}

void DropReviewPage::openFull(const DropItem& item) {
    if (item.destinationTable != std::string("ce_entries") || !item.destinationId) return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    auto alive = lifetime_.token();
    auto c = controller_;
    router->pushNamed("ce-entry-edit", {{"entryId", *item.destinationId}})
        .then([alive, c](const std::any&) {
            if (alive) c->start().ignore();
        })
        .ignore();
}

platform::Future<void> DropReviewPage::confirmReady() {
    auto alive = lifetime_.token();
    auto c = controller_;
    const std::vector<std::string> before = c->filedIds();
    auto confirming = c->confirmReady();
    const DropCountResult result = co_await std::move(confirming);
    if (!alive) co_return;
    if (result.second) {
        snack(*result.second);
        co_return;
    }
    std::vector<std::string> fresh;
    for (const auto& id : c->filedIds())
        if (std::find(before.begin(), before.end(), id) == before.end()) fresh.push_back(id);
    filedSnack(std::move(fresh));
}

void DropReviewPage::filedSnack(std::vector<std::string> ids) {
    if (ids.empty()) return;
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) return;
    host->hideCurrentSnackbar();
    platform::SnackbarOptions options;
    options.message = "Filed " + std::to_string(ids.size()) + ".";
    options.duration = std::chrono::seconds(10);
    options.persistent = true;
    options.actionLabel = "Undo";
    options.name = "drop.review.snackbar";
    auto alive = lifetime_.token();
    options.onAction = [this, alive, ids] {
        if (alive) undo(ids).ignore();
    };
    host->showSnackbar(std::move(options));
}

platform::Future<void> DropReviewPage::undo(std::vector<std::string> ids) {
    auto alive = lifetime_.token();
    auto c = controller_;
    auto undoing = c->undo(std::move(ids));
    const DropCountResult result = co_await std::move(undoing);
    if (!alive) co_return;
    if (result.second) snack(*result.second);
    else snack(result.first == 1 ? std::string("Undone.") : "Undone " + std::to_string(result.first) + ".");
}

void DropReviewPage::snack(const std::string& text) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) return;
    host->hideCurrentSnackbar();
    platform::SnackbarOptions options;
    options.message = text;
    options.duration = std::chrono::seconds(4);
    options.name = "drop.review.snackbar";
    host->showSnackbar(std::move(options));
}

// The look sheet: the look rows of the moment it opened, one card at a
// time, moving on by itself when the current one leaves the review.
class DropLookSheet : public Gtk::Box {
public:
    DropLookSheet(DropReviewPage& page, std::shared_ptr<DropReviewController> controller,
                  std::vector<std::string> ids, std::function<void()> close)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), page_(page), controller_(std::move(controller)), ids_(std::move(ids)),
          close_(std::move(close)) {
        set_border_width(12);
        listener_ = controller_->addListener(lifetime_.guard([this] { render(); }));
        render();
    }
    ~DropLookSheet() override {
        lifetime_.end();
        controller_->removeListener(listener_);
    }

private:
    void render() {
        std::optional<DropItem> current;
        const auto open = controller_->openItems();
        for (; position_ < ids_.size(); ++position_) {
            auto it = std::find_if(open.begin(), open.end(), [&](const DropItem& i) { return i.id == ids_[position_]; });
            if (it != open.end()) {
                current = *it;
                break;
            }
        }
        if (current && card_ && shownId_ == current->id) {
            card_->update();
            return;
        }
        dropClear(*this);
        card_ = nullptr;
        shownId_.clear();
        if (!current) {
            pack_start(*dropLabel("All caught up.", "title"), Gtk::PACK_SHRINK);
            auto* done = dropButton("Done", "drop.look.done");
            done->signal_clicked().connect([this] { close_(); });
            pack_start(*done, Gtk::PACK_SHRINK);
            show_all();
            return;
        }
        auto* step = dropLabel(std::to_string(position_ + 1) + " of " + std::to_string(ids_.size()));
        a11y::setKey(*step, "drop.look.step");
        pack_start(*step, Gtk::PACK_SHRINK);
        card_ = Gtk::make_managed<DropItemCard>(page_, controller_, *current);
        shownId_ = current->id;
        pack_start(*card_, Gtk::PACK_SHRINK);
        auto* skip = dropButton("Skip", "drop.look.next");
        skip->signal_clicked().connect([this] {
            ++position_;
            render();
        });
        pack_start(*skip, Gtk::PACK_SHRINK);
        show_all();
    }

    DropReviewPage& page_;
    std::shared_ptr<DropReviewController> controller_;
    std::vector<std::string> ids_;
    std::function<void()> close_;
    std::size_t position_ = 0;
    DropItemCard* card_ = nullptr;
    std::string shownId_;
    std::uint64_t listener_ = 0;
    platform::WidgetLifetime lifetime_;
};

void DropReviewPage::look() {
    std::vector<std::string> ids;
    for (const DropItem& item : controller_->lookRows()) ids.push_back(item.id);
    if (ids.empty()) return;
    auto alive = lifetime_.token();
    platform::showBottomSheet<bool>(
        *this,
        [this, ids](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            closeLook_ = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            return Gtk::make_managed<DropLookSheet>(*this, controller_, ids, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        platform::DialogOptions{"Needs a look", "Close"})
        .then([this, alive](const std::optional<bool>&) {
            if (alive) closeLook_ = nullptr;
        })
        .ignore();
}

}  // namespace quorvane

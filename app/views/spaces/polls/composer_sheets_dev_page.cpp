#include "app/views/spaces/polls/composer_sheets_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/models/postable/poll_post_model.h"
#include "app/views/chat/components/media_source_picker.h"
#include "app/views/chat/components/message_input_field.h"
#include "app/views/chat/components/postable_picker.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/spaces/polls/create_poll_sheet.h"
#include "app/views/spaces/polls/poll_card.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Button* devPageButton(const char* label, const char* name, std::function<void()> onClick) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_name(name);
    b->set_halign(Gtk::ALIGN_START);
    b->signal_clicked().connect(std::move(onClick));
    return b;
}

std::string devPostLabel(const PostablePtr& post) {
    return std::string(post->postKind() == PostKind::cases ? "Case: " : "Article: ") + PostableTile::titleOf(*post);
}

}  // namespace

ComposerSheetsDevPage::ComposerSheetsDevPage() {
    set_name("composer-sheets-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    auto* title = Gtk::make_managed<Gtk::Label>("Polls of the Endodontics Forum");
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("text-title-large");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->pack_start(*devPageButton("New poll", "dev-new-poll", [this] {
        platform::ProviderContainer* c = platform::ProviderScope::of(*this);
        if (!c) return;
        auto alive = lifetime_.token();
        showCreatePollSheet(*this, *c, kSpaceId).then([this, alive](bool posted) {
            if (alive) setResult(posted ? "Poll posted" : "No poll posted");
        }).ignore();
    }), Gtk::PACK_SHRINK);
    actions->pack_start(*devPageButton("Media sources", "dev-media-sources", [this] {
        platform::ProviderContainer* c = platform::ProviderScope::of(*this);
        if (!c) return;
        auto alive = lifetime_.token();
        showMediaSourcePicker(*this, *c).then([this, alive](std::optional<MediaSourceSelection> s) {
            if (!alive) return;
            if (!s) return setResult("Nothing chosen");
            if (s->source) return setResult("Source: " + s->source->label());
            const char* names[] = {"Camera", "Photos", "Case", "Article"};
            setResult(std::string("Chosen: ") + names[static_cast<int>(*s->type)]);
        }).ignore();
    }), Gtk::PACK_SHRINK);
    for (auto [label, name, type] : {std::tuple{"Share a case", "dev-share-case", MediaType::cases},
                                     std::tuple{"Share an article", "dev-share-article", MediaType::article}}) {
        actions->pack_start(*devPageButton(label, name, [this, type = type] {
            platform::ProviderContainer* c = platform::ProviderScope::of(*this);
            if (!c) return;
            auto alive = lifetime_.token();
            showPostablePicker(*this, *c, type, false, "Attach").then([this, alive](std::optional<PostablePtr> post) {
                if (alive) setResult(post && *post ? devPostLabel(*post) : "Nothing chosen");
            }).ignore();
        }), Gtk::PACK_SHRINK);
    }
    column->pack_start(*actions, Gtk::PACK_SHRINK);
    result_ = Gtk::make_managed<Gtk::Label>("Nothing chosen yet");
    result_->set_name("dev-picker-result");
    result_->set_halign(Gtk::ALIGN_START);
    a11y::setLiveRegion(*result_);
    column->pack_start(*result_, Gtk::PACK_SHRINK);
    polls_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    polls_->set_name("dev-polls");
    column->pack_start(*polls_, Gtk::PACK_SHRINK);
    add(*column);
    // The composer row needs the container: it is made once the page is in
    // the window.
    signal_hierarchy_changed().connect([this, column](Gtk::Widget*) {
        watchPolls();
        platform::ProviderContainer* c = platform::ProviderScope::of(*this);
        if (!c || column->get_children().size() > 4) return;
        MessageInputField::Params p;
        p.chatName = "Endodontics Forum";
        p.onSend = [this] { setResult("Send pressed"); };
        p.onImageSelected = [this](PickedFile f) { setResult("Image: " + f.name()); };
        p.onPostableSelected = [this](PostablePtr post) { setResult(devPostLabel(post)); };
        auto* composer = Gtk::make_managed<MessageInputField>(*c, p);
        column->pack_start(*composer, Gtk::PACK_SHRINK);
        column->reorder_child(*composer, 3);
        composer->show_all();
    });
    show_all();
}

ComposerSheetsDevPage::~ComposerSheetsDevPage() { lifetime_.end(); }

std::string ComposerSheetsDevPage::resultText() const { return result_->get_text(); }

void ComposerSheetsDevPage::setResult(const std::string& text) { result_->set_text(text); }

void ComposerSheetsDevPage::watchPolls() {
    if (watching_) return;
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) return;
    watching_ = true;
    platform::ProviderBinding::watch(
        *this, *c, spacePostablesProvider(kSpaceId), [this](const platform::AsyncValue<std::vector<PostablePtr>>& v) {
            for (Gtk::Widget* child : polls_->get_children()) delete child;
            if (v.hasError() && !v.isLoading()) {
                auto* l = Gtk::make_managed<Gtk::Label>("Could not load the space's polls.");
                l->set_name("dev-polls-error");
                polls_->pack_start(*l, Gtk::PACK_SHRINK);
            }
            for (const PostablePtr& p : v.value().value_or(std::vector<PostablePtr>{})) {
                auto* poll = dynamic_cast<const PollPostModel*>(p.get());
                if (!poll) continue;
                polls_->pack_start(*Gtk::make_managed<PollCard>(PollCard::Params{*poll, std::string(kSpaceId), {}, nullptr}),
                                   Gtk::PACK_SHRINK);
            }
            polls_->show_all();
        });
}

}  // namespace quorvane

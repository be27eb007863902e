#include "app/views/cbde/dean/epa_domain_tag_sheet.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/api/cbde_api.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/draggable_sheet.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

std::string epaTagSheetTitle(const std::vector<DeanTarget>& available) {
    const bool nested = std::any_of(available.begin(), available.end(), [](const DeanTarget& t) { return t.group; });
    return nested ? "Nested EPAs" : "EPA domains";
}

std::optional<std::string> epaTagSubtitle(const DeanTarget& domain) {
    if (domain.code) return domain.code;
    return domain.description;
}

std::vector<std::string> epaTagToggled(std::vector<std::string> selection, const std::string& id, bool checked) {
    auto it = std::find(selection.begin(), selection.end(), id);
    if (checked && it == selection.end()) selection.push_back(id);
    if (!checked && it != selection.end()) selection.erase(it);
    return selection;
}

EpaDomainTagSheetView::EpaDomainTagSheetView(platform::ProviderContainer& container, std::string caseId,
                                             std::string submissionId, std::function<void()> onSaved)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      caseId_(std::move(caseId)),
      submissionId_(std::move(submissionId)),
      onSaved_(std::move(onSaved)) {
    set_name("epa-tag-sheet");
    set_border_width(16);
    title_.set_name("epa-tag-title");
    title_.set_xalign(0);
    title_.get_style_context()->add_class("dean-heading");
    title_.set_text("EPA domains");
    pack_start(title_, Gtk::PACK_SHRINK);
    auto* question =
        Gtk::make_managed<Gtk::Label>("Which Entrustable Professional Activity domains did this assessment demonstrate?");
    question->set_xalign(0);
    question->set_line_wrap(true);
    pack_start(*question, Gtk::PACK_SHRINK);
    body_.set_name("epa-tag-body");
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    // A short sheet still shows a few boxes rather than none.
    scroll->set_min_content_height(160);
    scroll->set_vexpand(true);
    // Never a stop of its own: one taken while the boxes load would send the
    // next Tab past them to Save.
    scroll->set_can_focus(false);
    scroll->add(body_);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    error_.set_name("epa-tag-error");
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    error_.get_style_context()->add_class("dean-error");
    error_.set_no_show_all(true);
    pack_start(error_, Gtk::PACK_SHRINK);
    save_.set_name("epa-tag-save");
    save_.set_label("Save");
    save_.get_style_context()->add_class("suggested-action");
    auto alive = lifetime_.token();
    save_.signal_clicked().connect([this, alive] {
        if (alive && tags_ && !saving_) save().ignore();
    });
    pack_start(save_, Gtk::PACK_SHRINK);
    renderBody();
    show_all();
    load().ignore();
}

EpaDomainTagSheetView::~EpaDomainTagSheetView() { lifetime_.end(); }

Gtk::CheckButton* EpaDomainTagSheetView::boxFor(const std::string& id) {
    for (auto& [i, b] : boxes_)
        if (i == id) return b;
    return nullptr;
}

Future<void> EpaDomainTagSheetView::load() {
    auto alive = lifetime_.token();
    try {
        auto api = platform::read(container_, cbdeDeanApiProvider);
        auto reading = api->getEpaTags(caseId_, submissionId_);
        SubmissionEpaTags tags = co_await std::move(reading);
        if (!alive) co_return;
        selection_ = tags.epaDomainIds;
        tags_ = std::move(tags);
    } catch (const CbdeApiException& e) {
        if (!alive) co_return;
        errorText_ = deanRefusalText(e.status, e.error, "Couldn't load the EPA domains. Please try again.");
    }
    renderBody();
}

void EpaDomainTagSheetView::renderBody() {
    boxes_.clear();
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    auto alive = lifetime_.token();
    if (!tags_) {
        if (!errorText_) {
            auto* spinner = mLoadingSpinner("Loading the EPA domains");
            spinner->set_name("epa-tag-loading");
            body_.pack_start(*spinner, Gtk::PACK_SHRINK);
        }
    } else if (tags_->available.empty()) {
        auto* none = Gtk::make_managed<Gtk::Label>("This school has no EPA domains set up.");
        none->set_xalign(0);
        body_.pack_start(*none, Gtk::PACK_SHRINK);
    } else {
        title_.set_text(epaTagSheetTitle(tags_->available));
        const std::optional<std::string>* lastGroup = nullptr;
        for (const DeanTarget& d : tags_->available) {
            if (d.group && (lastGroup == nullptr || *lastGroup != d.group)) {
                auto* heading = Gtk::make_managed<Gtk::Label>(*d.group);
                heading->set_xalign(0);
                heading->get_style_context()->add_class("dean-group-heading");
                body_.pack_start(*heading, Gtk::PACK_SHRINK);
            }
            lastGroup = &d.group;
            auto* box = Gtk::make_managed<Gtk::CheckButton>();
            box->set_name("epa-tag-box");
            auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            auto* name = Gtk::make_managed<Gtk::Label>(d.name);
            name->set_xalign(0);
            name->set_line_wrap(true);
            face->pack_start(*name, Gtk::PACK_SHRINK);
            std::string accessible = d.name;
            if (auto sub = epaTagSubtitle(d)) {
                auto* s = Gtk::make_managed<Gtk::Label>(*sub);
                s->set_xalign(0);
                s->set_line_wrap(true);
                s->get_style_context()->add_class("dean-muted");
                face->pack_start(*s, Gtk::PACK_SHRINK);
                accessible += ", " + *sub;
            }
            box->add(*face);
            a11y::setName(*box, accessible);
            box->set_active(std::find(selection_.begin(), selection_.end(), d.id) != selection_.end());
            const std::string id = d.id;
            box->signal_toggled().connect([this, alive, id, box] {
                if (alive) selection_ = epaTagToggled(std::move(selection_), id, box->get_active());
            });
            boxes_.emplace_back(d.id, box);
            body_.pack_start(*box, Gtk::PACK_SHRINK);
        }
    }
    body_.show_all();
    reflect();
}

void EpaDomainTagSheetView::reflect() {
    for (auto& [id, b] : boxes_) b->set_sensitive(!saving_);
    save_.set_label(saving_ ? "Saving\u2026" : "Save");
    save_.set_sensitive(tags_.has_value() && !saving_);
    error_.set_text(errorText_.value_or(""));
    error_.set_visible(errorText_.has_value());
}

Future<void> EpaDomainTagSheetView::save() {
    auto alive = lifetime_.token();
    saving_ = true;
    errorText_.reset();
    reflect();
    try {
        auto api = platform::read(container_, cbdeDeanApiProvider);
        auto writing = api->putEpaTags(caseId_, submissionId_, selection_);
        co_await std::move(writing);
        if (!alive) co_return;
        saving_ = false;
        reflect();
        if (onSaved_) onSaved_();
        co_return;
    } catch (const CbdeApiException& e) {
        if (!alive) co_return;
        errorText_ = deanRefusalText(e.status, e.error, "Couldn't save the EPA domains. Please try again.");
    }
    saving_ = false;
    reflect();
}

Future<bool> EpaDomainTagSheet::show(Gtk::Widget& context, platform::ProviderContainer& container, std::string caseId,
                                     std::string submissionId) {
    platform::DraggableSheetOptions options;
    options.title = "EPA domains";
    options.snaps = {.initial = 0.7, .lowest = 0.4, .highest = 1.0};
    auto showing = platform::showDraggableSheet<bool>(
        context,
        [&container, caseId, submissionId](std::shared_ptr<platform::SheetHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            return Gtk::make_managed<EpaDomainTagSheetView>(container, caseId, submissionId, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        options);
    const std::optional<bool> closed = co_await std::move(showing);
    co_return closed.value_or(false);
}

}  // namespace quorvane

#include "app/widgets/save/save_artifact_sheet.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "app/services/save/artifact_saver.h"
#include "app/widgets/save/phi_export_confirmation_sheet.h"
#include "app/widgets/save/save_buttons.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* saveSheetLabel(const std::string& text, const char* name = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (name) label->set_name(name);
    return label;
}

// A section title of the menu.
Gtk::Label* saveSheetHeading(const std::string& text) {
    auto* label = saveSheetLabel("");
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    return label;
}

}  // namespace

SaveArtifactSheet::SaveArtifactSheet(platform::ProviderContainer& container, SavedArtifact artifact, bool needsReview,
                                     std::shared_ptr<_CompletedSave> completed, Finish finish)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      artifact_(std::move(artifact)),
      completed_(std::move(completed)),
      finish_(std::move(finish)),
      step_(needsReview ? _SaveStep::review : _SaveStep::menu) {
    set_name("save-artifact-sheet");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(16);
    rebuild();
}

SaveArtifactSheet::~SaveArtifactSheet() { lifetime_.end(); }

void SaveArtifactSheet::rebuild() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    saveConfirm_ = nullptr;
    if (notice_ && step_ != _SaveStep::done) {
        // SaveArtifactNotice
        auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        notice->set_name("save-artifact-notice");
        notice->get_style_context()->add_class("error-container");
        auto* glyph = Gtk::make_managed<MIcon>("info_outline", 18);
        a11y::exclude(*glyph);
        notice->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* text = saveSheetLabel(*notice_, "save-artifact-notice-text");
        notice->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        a11y::setName(*notice, *notice_);
        a11y::setLiveRegion(*notice);
        pack_start(*notice, Gtk::PACK_SHRINK);
    }
    Gtk::Widget* body = nullptr;
    switch (step_) {
        case _SaveStep::review: body = buildReview(); break;
        case _SaveStep::menu: body = buildMenu(); break;
        case _SaveStep::confirm: body = buildConfirm(); break;
        case _SaveStep::done: body = buildDone(); break;
    }
    pack_start(*body, Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Widget* SaveArtifactSheet::buildReview() {
    PhiExportConfirmationSheet::Params review;
    review.title = "Review before saving";
    review.subject = artifact_.kind() == SavedArtifactKind::text ? PhiReviewSubject::note : PhiReviewSubject::card;
    review.includesPhoto = false;
    review.imageCount = 1;
    review.confirmLabel = "Continue";
    review.confirmIcon = "arrow_forward";
    review.onConfirm = [this] {
        notice_.reset();
        step_ = _SaveStep::menu;
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (alive) rebuild();
        });
    };
    return Gtk::make_managed<PhiExportConfirmationSheet>(std::move(review));
}

Gtk::Widget* SaveArtifactSheet::buildMenu() {
    // SaveArtifactMenu
    auto* menu = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    menu->set_name("save-artifact-menu");
    auto* title = saveSheetLabel("", "save-artifact-menu-title");
    title->set_markup("<big><b>" + Glib::Markup::escape_text("Save " + artifact_.title()) + "</b></big>");
    menu->pack_start(*title, Gtk::PACK_SHRINK);
    const std::vector<SaveDestination> destinations =
        platform::read(container_, saveDestinationsProvider(std::optional<SavedArtifactKind>(artifact_.kind())));
    auto section = [&](const char* heading, bool files) {
        bool any = false;
        for (const auto& d : destinations) any = any || ((d.target == SaveTarget::quorvaneFiles) == files);
        if (!any) return;
        menu->pack_start(*saveSheetHeading(heading), Gtk::PACK_SHRINK);
        for (const auto& d : destinations) {
            if ((d.target == SaveTarget::quorvaneFiles) != files) continue;
            // _DestinationTile
            auto* tile = Gtk::make_managed<Gtk::Button>();
            tile->set_name(std::string("save-destination-") + toString(d.target));
            tile->set_relief(Gtk::RELIEF_NONE);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* glyph = Gtk::make_managed<MIcon>(d.icon, 24);
            a11y::exclude(*glyph);
            row->pack_start(*glyph, Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            texts->pack_start(*saveSheetLabel(d.label), Gtk::PACK_SHRINK);
            auto* description = saveSheetLabel(d.description);
            description->get_style_context()->add_class("dim-label");
            texts->pack_start(*description, Gtk::PACK_SHRINK);
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            tile->add(*row);
            a11y::setName(*tile, d.label);
            a11y::setDescription(*tile, d.description);
            tile->set_sensitive(!busy_);
            tile->signal_clicked().connect([this, d] { choose(d); });
            menu->pack_start(*tile, Gtk::PACK_SHRINK);
        }
    };
    section("Save", true);
    section("Export to", false);
    if (busy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        menu->pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    return menu;
}

void SaveArtifactSheet::choose(const SaveDestination& destination) {
    if (busy_) return;
    notice_.reset();
    chosen_ = destination;
    step_ = _SaveStep::confirm;
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (alive) rebuild();
    });
}

Gtk::Widget* SaveArtifactSheet::buildConfirm() {
    // SaveArtifactConfirmCard
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    card->set_name("save-artifact-confirm");
    auto* back = saveButton("arrow_back", "Back", "save-artifact-confirm-back");
    back->set_relief(Gtk::RELIEF_NONE);
    back->set_halign(Gtk::ALIGN_START);
    back->set_sensitive(!busy_);
    back->signal_clicked().connect([this] {
        if (busy_) return;
        notice_.reset();
        chosen_.reset();
        step_ = _SaveStep::menu;
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (alive) rebuild();
        });
    });
    card->pack_start(*back, Gtk::PACK_SHRINK);
    auto* destination = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    destination->set_name("save-artifact-confirm-destination");
    auto* glyph = Gtk::make_managed<MIcon>(chosen_->icon, 24);
    a11y::exclude(*glyph);
    destination->pack_start(*glyph, Gtk::PACK_SHRINK);
    destination->pack_start(*saveSheetLabel(chosen_->label), Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*destination, Gtk::PACK_SHRINK);
    card->pack_start(*saveSheetLabel(saveConfirmationCopy(artifact_, *chosen_), "save-artifact-confirm-copy"),
                     Gtk::PACK_SHRINK);
    const std::string label = chosen_->target == SaveTarget::icloudDrive ? "Open share sheet" : "Save";
    saveConfirm_ = saveButton("", label, "save-artifact-confirm-button");
    saveConfirm_->get_style_context()->add_class("suggested-action");
    saveConfirm_->set_size_request(-1, 48);
    if (busy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        static_cast<Gtk::Box*>(saveConfirm_->get_child())->pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    saveConfirm_->set_sensitive(!busy_);
    saveConfirm_->signal_clicked().connect([this] { runSave().ignore(); });
    card->pack_start(*saveConfirm_, Gtk::PACK_SHRINK);
    return card;
}

Gtk::Widget* SaveArtifactSheet::buildDone() {
    // SaveArtifactDonePane
    auto* pane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    pane->set_name("save-artifact-done");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>("check_circle_outline", 24);
    a11y::exclude(*glyph);
    line->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* message = saveSheetLabel(outcome_->message, "save-artifact-done-message");
    a11y::setLiveRegion(*message);
    line->pack_start(*message, Gtk::PACK_EXPAND_WIDGET);
    pane->pack_start(*line, Gtk::PACK_SHRINK);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    if (outcome_->route || outcome_->link) {
        auto* open = saveButton("", "Open", "save-artifact-done-open");
        open->get_style_context()->add_class("outlined");
        open->signal_clicked().connect([this] {
            if (outcome_ && finish_) finish_(*outcome_, true);
        });
        buttons->pack_start(*open, Gtk::PACK_SHRINK);
    }
    auto* done = saveButton("", "Done", "save-artifact-done-button");
    done->get_style_context()->add_class("suggested-action");
    done->signal_clicked().connect([this] {
        if (outcome_ && finish_) finish_(*outcome_, false);
    });
    buttons->pack_start(*done, Gtk::PACK_SHRINK);
    pane->pack_start(*buttons, Gtk::PACK_SHRINK);
    return pane;
}

platform::ShareOrigin SaveArtifactSheet::shareOrigin() {
    Gtk::Widget* top = get_toplevel();
    if (saveConfirm_ && saveConfirm_->get_allocated_width() > 0 && saveConfirm_->get_allocated_height() > 0 && top) {
        int x = 0;
        int y = 0;
        if (saveConfirm_->translate_coordinates(*top, 0, 0, x, y))
            return {x, y, saveConfirm_->get_allocated_width(), saveConfirm_->get_allocated_height()};
    }
    const int w = top ? top->get_allocated_width() : 0;
    const int h = top ? top->get_allocated_height() : 0;
    return {w / 2, h / 2, 1, 1};
}

platform::Future<void> SaveArtifactSheet::runSave() {
    if (busy_ || !chosen_) co_return;
    auto alive = lifetime_.token();
    busy_ = true;
    notice_.reset();
    const platform::ShareOrigin origin = shareOrigin();
    rebuild();
    std::optional<SaveOutcome> outcome;
    bool failed = false;
    try {
        auto saver = platform::read(container_, artifactSaverProvider);
        auto saving = saver->save(*this, artifact_, *chosen_, origin);
        outcome = co_await std::move(saving);
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    busy_ = false;
    if (failed) {
        notice_ = "Could not save it. Try again.";
    } else if (outcome->succeeded()) {
        completed_->outcome = outcome;
        outcome_ = outcome;
        step_ = _SaveStep::done;
    } else {
        notice_ = outcome->message;
    }
    rebuild();
}

platform::Future<std::optional<SaveOutcome>> SaveArtifactSheet::show(Gtk::Widget& context, SavedArtifact artifact,
                                                                     bool alreadyReviewed) {
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    if (!container) throw std::logic_error("no provider scope above this widget");
    auto completed = std::make_shared<_CompletedSave>();
    // Taken before the sheet closes: the context may go with it.
    SaveRouteOpener open = platform::read(*container, saveRouteOpenerProvider);
    auto openRoute = std::make_shared<std::optional<std::string>>();
    platform::DraggableSheetOptions options;
    options.title = "Save " + artifact.title();
    options.snaps = {.initial = 0.6, .lowest = 0.4, .highest = 0.9};
    auto showing = platform::showDraggableSheet<SaveOutcome>(
        context,
        [container, artifact = std::move(artifact), alreadyReviewed, completed,
         openRoute](std::shared_ptr<platform::SheetHandle<SaveOutcome>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<SaveOutcome>> weak = handle;
            return Gtk::make_managed<SaveArtifactSheet>(
                *container, artifact, !alreadyReviewed, completed,
                [weak, openRoute](const SaveOutcome& outcome, bool open) {
                    if (open && outcome.route) *openRoute = outcome.route;
                    if (auto h = weak.lock()) h->close(outcome);
                });
        },
        options);
    std::optional<SaveOutcome> result = co_await std::move(showing);
    if (!result) result = completed->outcome;
    if (*openRoute && open) open(**openRoute);
    co_return result;
}

const platform::Provider<SaveRouteOpener> saveRouteOpenerProvider(
    "saveRouteOpenerProvider", [](platform::Ref) { return SaveRouteOpener(); }, platform::Lifetime::kept);

}  // namespace quorvane

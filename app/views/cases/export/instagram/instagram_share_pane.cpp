#include "app/views/cases/export/instagram/instagram_share_pane.h"

#include <glibmm/markup.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include "app/views/cases/export/instagram/instagram_caption.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

Gtk::Label* paneLabel(const std::string& text, const char* key = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (key) a11y::setKey(*label, key);
    return label;
}

}  // namespace

InstagramSharePane::InstagramSharePane(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), params_(std::move(params)) {
    a11y::setKey(*this, "instagram-share-pane");
    auto* title = paneLabel("");
    title->set_markup("<big><b>Share to Instagram</b></big>");
    pack_start(*title, Gtk::PACK_SHRINK);
    if (params_.preview) pack_start(*params_.preview, Gtk::PACK_SHRINK);

    pack_start(*paneLabel("Post as"), Gtk::PACK_SHRINK);
    const bool feed = params_.target == InstagramShareTarget::feed;
    auto* targets = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    targets->set_homogeneous(true);
    const std::string feedRatio = feed ? caseExportPresetInfo(params_.preset).ratio : "4:5";
    targets->pack_start(*targetButton("instagram-target-feed", "grid_on", "Feed", "Post \u00B7 " + feedRatio, feed,
                                      InstagramShareTarget::feed),
                        Gtk::PACK_EXPAND_WIDGET);
    targets->pack_start(*targetButton("instagram-target-story", "amp_stories", "Story", "Full screen \u00B7 9:16", !feed,
                                      InstagramShareTarget::story),
                        Gtk::PACK_EXPAND_WIDGET);
    pack_start(*targets, Gtk::PACK_SHRINK);

    if (feed) {
        platform::SegmentedControl::Params ratios;
        ratios.segments = {{"portrait45", "Portrait 4:5"}, {"square", "Square 1:1"}};
        ratios.selected = params_.preset == CaseExportPreset::square ? "square" : "portrait45";
        ratios.accessibleName = "Feed ratio";
        ratios.showCheckmark = false;
        ratios.onChanged = [this](const std::string& id) {
            if (params_.onPresetChanged)
                params_.onPresetChanged(id == "square" ? CaseExportPreset::square : CaseExportPreset::portrait45);
        };
        auto* ratio = Gtk::make_managed<platform::SegmentedControl>(std::move(ratios));
        a11y::setKey(*ratio, "instagram-feed-ratio");
        ratio->set_halign(Gtk::ALIGN_START);
        pack_start(*ratio, Gtk::PACK_SHRINK);
    }
    if (feed && params_.carouselCount > 1) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        const std::string label = "Include all cleared photos (" + std::to_string(params_.carouselCount) + ")";
        const std::string subtitle =
            "Posts one card per photo as a carousel. Photos that were not cleared are left out.";
        texts->pack_start(*paneLabel(label), Gtk::PACK_SHRINK);
        auto* sub = paneLabel(subtitle);
        sub->get_style_context()->add_class("dim-label");
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        auto* toggle = Gtk::make_managed<Gtk::Switch>();
        a11y::setKey(*toggle, "instagram-carousel-toggle");
        a11y::setName(*toggle, label);
        a11y::setDescription(*toggle, subtitle);
        toggle->set_active(params_.carouselOn);
        toggle->set_valign(Gtk::ALIGN_CENTER);
        toggle->property_active().signal_changed().connect([this, toggle] {
            if (params_.onCarouselChanged) params_.onCarouselChanged(toggle->get_active());
        });
        row->pack_start(*toggle, Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    }

    auto* captionRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    captionRow->pack_start(*paneLabel("Caption"), Gtk::PACK_EXPAND_WIDGET);
    reset_ = Gtk::make_managed<Gtk::Button>("Reset");
    a11y::setKey(*reset_, "instagram-caption-reset");
    reset_->set_relief(Gtk::RELIEF_NONE);
    reset_->set_size_request(48, 48);
    reset_->set_no_show_all(true);
    reset_->signal_clicked().connect([this] {
        setCaption(params_.defaultCaption);
        params_.captionOverride.reset();
        if (params_.onCaptionChanged) params_.onCaptionChanged(std::nullopt);
        refreshNotes();
    });
    captionRow->pack_start(*reset_, Gtk::PACK_SHRINK);
    pack_start(*captionRow, Gtk::PACK_SHRINK);

    field_ = Gtk::make_managed<Gtk::TextView>();
    a11y::setKey(*field_, "instagram-caption-field");
    a11y::setName(*field_, "Caption");
    field_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field_->set_accepts_tab(false);
    field_->get_buffer()->set_text(params_.captionOverride.value_or(params_.defaultCaption));
    field_->get_buffer()->signal_changed().connect([this] { captionEdited(); });
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Four to eight lines.
    scroller->set_min_content_height(4 * 20);
    scroller->set_max_content_height(8 * 20);
    scroller->set_propagate_natural_height(true);
    scroller->add(*field_);
    scroller->get_style_context()->add_class("instagram-caption-box");
    pack_start(*scroller, Gtk::PACK_SHRINK);
    counter_ = paneLabel("", "instagram-caption-counter");
    counter_->set_xalign(1);
    counter_->get_style_context()->add_class("dim-label");
    pack_start(*counter_, Gtk::PACK_SHRINK);

    pack_start(*paneLabel("Instagram cannot fill in a caption for you, so Quorvane copies this one when you share. "
                          "Paste it in Instagram. Never add patient names, dates or other patient details."),
               Gtk::PACK_SHRINK);
    dateNote_ = paneLabel("Dates are removed from the caption before it is copied.", "instagram-caption-date-note");
    hashtagNote_ =
        paneLabel("Instagram keeps 5 hashtags, so only the first 5 are copied.", "instagram-caption-hashtag-note");
    for (Gtk::Label* note : {dateNote_, hashtagNote_}) {
        note->get_style_context()->add_class("export-error-text");
        note->set_no_show_all(true);
        pack_start(*note, Gtk::PACK_SHRINK);
    }

    auto* next = Gtk::make_managed<Gtk::Button>();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    content->set_halign(Gtk::ALIGN_CENTER);
    content->pack_start(*Gtk::make_managed<Gtk::Label>("Review and share"), Gtk::PACK_SHRINK);
    auto* arrow = Gtk::make_managed<MIcon>("arrow_forward", 18);
    a11y::exclude(*arrow);
    content->pack_start(*arrow, Gtk::PACK_SHRINK);
    next->add(*content);
    a11y::setKey(*next, "instagram-continue-button");
    a11y::setName(*next, "Review and share");
    next->get_style_context()->add_class("suggested-action");
    next->set_size_request(-1, 48);
    next->signal_clicked().connect([this] {
        if (params_.onContinue) params_.onContinue();
    });
    pack_start(*next, Gtk::PACK_SHRINK);
    refreshNotes();
}

Gtk::Button* InstagramSharePane::targetButton(const std::string& key, const std::string& icon,
                                              const std::string& title, const std::string& subtitle, bool selected,
                                              InstagramShareTarget target) {
    // _TargetButton
    auto* button = Gtk::make_managed<Gtk::Button>();
    a11y::setKey(*button, key);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    a11y::exclude(*glyph);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = paneLabel("");
    t->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    auto* s = paneLabel(subtitle);
    s->get_style_context()->add_class("dim-label");
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    button->set_size_request(-1, 56);
    if (selected) button->get_style_context()->add_class("export-preset-selected");
    a11y::setName(*button, targetButtonName(title, subtitle));
    a11y::setSelection(*button, true, selected);
    button->signal_clicked().connect([this, target] {
        if (params_.onTargetChanged) params_.onTargetChanged(target);
    });
    return button;
}

std::string InstagramSharePane::caption() const { return field_->get_buffer()->get_text(); }

void InstagramSharePane::setCaption(const std::string& text) {
    if (caption() == text) return;
    settingText_ = true;
    auto buffer = field_->get_buffer();
    buffer->set_text(text);
    buffer->place_cursor(buffer->end());
    settingText_ = false;
    refreshNotes();
}

void InstagramSharePane::captionEdited() {
    if (settingText_) return;
    std::string text = caption();
    if (InstagramCaption::lengthOf(text) > InstagramCaption::kMaxLength) {
        // At most 2200 characters, as the counter says.
        setCaption(InstagramCaption::cutAt(text, InstagramCaption::kMaxLength));
        text = caption();
    }
    params_.captionOverride = text == params_.defaultCaption ? std::nullopt : std::optional<std::string>(text);
    if (params_.onCaptionChanged) params_.onCaptionChanged(params_.captionOverride);
    refreshNotes();
}

void InstagramSharePane::refreshNotes() {
    const std::string text = caption();
    counter_->set_text(std::to_string(InstagramCaption::lengthOf(text)) + "/" +
                       std::to_string(InstagramCaption::kMaxLength));
    reset_->set_visible(params_.captionOverride.has_value());
    dateNote_->set_visible(InstagramCaption::containsDate(text));
    hashtagNote_->set_visible(InstagramCaption::hashtagCount(text) > InstagramCaption::kMaxHashtags);
}

}  // namespace quorvane

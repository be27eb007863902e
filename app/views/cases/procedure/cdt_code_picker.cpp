#include "app/views/cases/procedure/cdt_code_picker.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/repositories/cdt/cdt_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr int kHeaderRow = 0;
constexpr int kCodeRow = 1;
const std::string kDot = " \xC2\xB7 ";

std::string headerKey(const std::string& text) { return "h|" + text; }
std::string codeKey(const std::string& code) { return "c|" + code; }

class Surface : public MTappable {
public:
    Surface() : MTappable("QuorvaneCdtSurface") {}
};

// One code: the tile that picks it, and the star that keeps it.
class CodeRow : public Gtk::Box {
public:
    CodeRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
        tile = Gtk::make_managed<Surface>();
        tile->setCornerRadius(8);
        tile->get_style_context()->add_class("list-tile");
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->set_margin_start(16);
        column->set_margin_end(8);
        column->set_margin_top(8);
        column->set_margin_bottom(8);
        title.set_xalign(0);
        title.get_style_context()->add_class("text-title-small");
        subtitle.set_xalign(0);
        subtitle.set_line_wrap(true);
        subtitle.get_style_context()->add_class("text-body-medium");
        subtitle.get_style_context()->add_class("dim-label");
        a11y::exclude(title);
        a11y::exclude(subtitle);
        column->pack_start(title, Gtk::PACK_SHRINK);
        column->pack_start(subtitle, Gtk::PACK_SHRINK);
        tile->add(*column);
        a11y::setRole(*tile, ATK_ROLE_PUSH_BUTTON);
        pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }
    Surface* tile = nullptr;
    Gtk::Label title;
    Gtk::Label subtitle;
    MIconButton* star = nullptr;
};

class HeaderRow : public Gtk::Label {
public:
    HeaderRow() {
        set_xalign(0);
        set_margin_start(16);
        set_margin_top(12);
        set_margin_bottom(4);
        get_style_context()->add_class("text-title-small");
        get_style_context()->add_class("primary-text");
        a11y::setRole(*this, ATK_ROLE_HEADING);
        show();
    }
};

Gtk::Window* windowOf(Gtk::Widget& w) { return dynamic_cast<Gtk::Window*>(w.get_toplevel()); }

}  // namespace

CdtCopyrightNotice::CdtCopyrightNotice() : Gtk::Label(kText) {
    set_name("cdt-copyright-notice");
    set_line_wrap(true);
    set_justify(Gtk::JUSTIFY_CENTER);
    get_style_context()->add_class("text-label-small");
    get_style_context()->add_class("dim-label");
}

const CdtCode& cdtClearedMarker() {
    static const CdtCode marker = [] {
        CdtCode c;
        c.displayOrder = 0;
        c.isCommon = false;
        c.isActive = true;
        return c;
    }();
    return marker;
}

// ---------------------------------------------------------------------------

CdtPickerSheet::CdtPickerSheet(std::optional<CdtCode> selected, std::vector<std::string> preferredCategories,
                               Close close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), selected_(std::move(selected)), close_(std::move(close)) {
    set_name("cdt-picker-sheet");
    chips_ = orderCdtChips(preferredCategories);
    activeChip_ = selected_ ? cdtBucketOf(*selected_) : std::string(kCdtChipForYou);
    if (std::find(chips_.begin(), chips_.end(), activeChip_) == chips_.end()) activeChip_ = kCdtChipAll;

    auto* handle = Gtk::make_managed<Gtk::Box>();
    handle->get_style_context()->add_class("drag-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    a11y::exclude(*handle);
    pack_start(*handle, Gtk::PACK_SHRINK);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* title = Gtk::make_managed<Gtk::Label>("Choose a procedure");
    title->set_xalign(0);
    title->get_style_context()->add_class("text-title-large");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    if (selected_) {
        auto* clear = Gtk::make_managed<MButton>(
            MButton::Params{.label = "Clear",
                            .onPressed = lifetime_.guard([this] { close_(cdtClearedMarker()); }),
                            .variant = MButtonVariant::tertiary,
                            .icon = std::string("close"),
                            .key = "cdt-picker-clear"});
        header->pack_start(*clear, Gtk::PACK_SHRINK);
    }
    auto* cancel = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "close", .tooltip = "Cancel", .onPressed = lifetime_.guard([this] { close_(std::nullopt); })});
    cancel->set_name("cdt-picker-cancel");
    header->pack_start(*cancel, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    searchRow->get_style_context()->add_class("search-field");
    auto* icon = Gtk::make_managed<MIcon>("search", 20);
    a11y::exclude(*icon);
    searchRow->pack_start(*icon, Gtk::PACK_SHRINK);
    search_.set_name("cdt-picker-search");
    search_.set_placeholder_text("Search by code or words, e.g. 2740 or denture");
    search_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    search_.set_activates_default(false);
    a11y::setName(search_, "Search by code or words, e.g. 2740 or denture");
    search_.signal_changed().connect([this] { setQuery(search_.get_text()); });
    searchRow->pack_start(search_, Gtk::PACK_EXPAND_WIDGET);
    clearSearch_ = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "close", .tooltip = "Clear search", .onPressed = [this] {
                                search_.set_text("");
                                search_.grab_focus();
                            }});
    clearSearch_->set_name("cdt-picker-clear-search");
    clearSearch_->set_no_show_all(true);
    searchRow->pack_start(*clearSearch_, Gtk::PACK_SHRINK);
    pack_start(*searchRow, Gtk::PACK_SHRINK);

    auto* chipScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    chipScroll->set_name("cdt-picker-chips");
    chipScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    chipScroll->set_size_request(-1, 48);
    auto* chipBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    chipBox->set_valign(Gtk::ALIGN_CENTER);
    for (const auto& id : chips_) {
        auto* chip = Gtk::make_managed<platform::SelectableButton>(platform::SelectableButton::Params{
            .label = cdtChipLabel(id), .selected = id == activeChip_, .onTap = [this, id](bool) {
                setActiveChip(id);
            }});
        chip->set_name("cdt-chip-" + id);
        applyMChipLook(*chip);
        chipButtons_.push_back(chip);
        chipBox->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    chipScroll->add(*chipBox);
    pack_start(*chipScroll, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    area_.add(*spinner, "loading");
    auto* failed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    failed->set_valign(Gtk::ALIGN_CENTER);
    failed->set_halign(Gtk::ALIGN_CENTER);
    failed->pack_start(*Gtk::make_managed<MIcon>("error_outline", 40), Gtk::PACK_SHRINK);
    failed->pack_start(*Gtk::make_managed<Gtk::Label>("Could not load CDT codes."), Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                             .onPressed = lifetime_.guard([this] {
                                                                 if (container_)
                                                                     platform::invalidate(
                                                                         *container_, cdtCodesProvider(std::nullopt));
                                                             }),
                                                             .variant = MButtonVariant::secondary,
                                                             .icon = std::string("refresh"),
                                                             .key = "cdt-picker-retry"});
    retry->set_halign(Gtk::ALIGN_CENTER);
    failed->pack_start(*retry, Gtk::PACK_SHRINK);
    area_.add(*failed, "failed");
    emptyBox_.set_valign(Gtk::ALIGN_CENTER);
    area_.add(emptyBox_, "empty");

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string& key) { return key.rfind("h|", 0) == 0 ? kHeaderRow : kCodeRow; };
    builder.create = [this](int type) { return createRow(type); };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    builder.estimatedHeight = [](int type) { return type == kHeaderRow ? 36.0 : 60.0; };
    builder.accessibleName = [this](const std::string& key) {
        auto it = keyIndex_.find(key);
        if (it == keyIndex_.end()) return std::string();
        const auto& row = rows_.rows[it->second];
        return row.header ? *row.header : row.code.code + " " + row.code.displayLabel();
    };
    platform::VirtualList::Options options;
    options.accessibleName = "CDT codes";
    list_ = platform::VirtualList::create(std::move(builder), options);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("cdt-picker-list");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(list_->widget());
    area_.add(*scroll, "list");
    area_.set_vexpand(true);
    pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

    auto* notice = Gtk::make_managed<CdtCopyrightNotice>();
    notice->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*notice, Gtk::PACK_SHRINK);
    show_all();
    area_.set_visible_child("loading");

    auto attach = [this] {
        if (following_) return;
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) follow(*container);
    };
    signal_hierarchy_changed().connect([attach](Gtk::Widget*) { attach(); });
    signal_map().connect([this] { search_.grab_focus(); });
}

CdtPickerSheet::~CdtPickerSheet() = default;

void CdtPickerSheet::follow(platform::ProviderContainer& container) {
    following_ = true;
    container_ = &container;
    platform::ProviderBinding::watch(*this, container, cdtUserPrefsProvider, [this](const CdtUserPrefs& prefs) {
        prefs_ = prefs;
        if (loaded_) render();
    });
    platform::ProviderBinding::watch(*this, container, cdtCodesProvider(std::nullopt),
                                     [this](const platform::AsyncValue<CdtCodeList>& value) {
                                         if (value.hasValue() && !value.isLoading()) {
                                             showCodes(*value.value());
                                         } else if (value.hasError() && !value.isLoading()) {
                                             loaded_ = false;
                                             area_.set_visible_child("failed");
                                         } else {
                                             loaded_ = false;
                                             area_.set_visible_child("loading");
                                         }
                                     });
}

void CdtPickerSheet::showCodes(const CdtCodeList& list) {
    if (list != received_) {
        received_ = list;
        active_.clear();
        if (list)
            for (const auto& c : *list)
                if (c.isActive) active_.push_back(c);
        index_ = std::make_unique<CdtSearchIndex>(active_);
    }
    loaded_ = true;
    render();
}

void CdtPickerSheet::setActiveChip(const std::string& id) {
    activeChip_ = id;
    for (std::size_t i = 0; i < chips_.size(); ++i) chipButtons_[i]->setSelected(chips_[i] == activeChip_);
    if (loaded_) render();
}

void CdtPickerSheet::setQuery(const std::string& query) {
    if (search_.get_text() != query) {
        search_.set_text(query);  // comes back through the field's change
        return;
    }
    query_ = query;
    clearSearch_->set_visible(!query_.empty());
    if (loaded_) render();
}

void CdtPickerSheet::render() {
    rows_ = cdtPickerRows(active_, *index_, activeChip_, query_, prefs_);
    keyIndex_.clear();
    std::vector<std::string> keys;
    keys.reserve(rows_.rows.size());
    for (std::size_t i = 0; i < rows_.rows.size(); ++i) {
        const auto& row = rows_.rows[i];
        std::string key = row.header ? headerKey(*row.header) : codeKey(row.code.code);
        keyIndex_.emplace(key, i);
        keys.push_back(std::move(key));
    }
    if (rows_.rows.empty()) {
        for (Gtk::Widget* child : emptyBox_.get_children()) {
            emptyBox_.remove(*child);
            delete child;
        }
        MEmptyState::Params p;
        p.title = cdtEmptyTitle(query_);
        p.compact = true;
        p.icon = std::string("search_off");
        if (rows_.elsewhere > 0) {
            p.actionLabel = "Search all categories (" + std::to_string(rows_.elsewhere) + ")";
            p.actionKey = "cdt-search-everywhere";
            p.onAction = lifetime_.guard([this] { setActiveChip(kCdtChipAll); });
        }
        auto* empty = Gtk::make_managed<MEmptyState>(std::move(p));
        empty->set_name("cdt-picker-empty");
        empty->show_all();
        emptyBox_.pack_start(*empty, Gtk::PACK_SHRINK);
        list_->setKeys({});
        area_.set_visible_child("empty");
        return;
    }
    list_->setKeys(keys);
    // Rows that stay are bound again so their stars follow the favourites.
    for (const auto& key : list_->keys())
        if (list_->rowContent(key)) list_->update(key);
    area_.set_visible_child("list");
}

Gtk::Widget* CdtPickerSheet::createRow(int type) {
    if (type == kHeaderRow) return Gtk::make_managed<HeaderRow>();
    return Gtk::make_managed<CodeRow>();
}

void CdtPickerSheet::bindRow(Gtk::Widget& widget, const std::string& key) {
    auto it = keyIndex_.find(key);
    if (it == keyIndex_.end()) return;
    const CdtPickerRow& row = rows_.rows[it->second];
    if (row.header) {
        auto& label = static_cast<HeaderRow&>(widget);
        label.set_text(*row.header);
        a11y::setName(label, *row.header);
        return;
    }
    auto& r = static_cast<CodeRow&>(widget);
    const CdtCode code = row.code;
    r.set_name("cdt-code-row-" + code.code);
    r.tile->set_name("cdt-code-tile-" + code.code);
    r.title.set_text(code.code);
    r.subtitle.set_text(code.displayLabel());
    a11y::setName(*r.tile, code.code + " " + code.displayLabel());
    r.tile->setOnTap(lifetime_.guard([this, code] { close_(code); }));
    if (r.star) {
        r.remove(*r.star);
        delete r.star;
    }
    const bool favorite = prefs_.isFavorite(code.code);
    r.star = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = favorite ? "star" : "star_border",
                            .tooltip = favorite ? "Remove from favorites" : "Add to favorites",
                            .onPressed = lifetime_.guard([this, c = code.code] {
                                if (container_)
                                    platform::notifier(*container_, cdtUserPrefsProvider)->toggleFavorite(c);
                            }),
                            .selected = favorite});
    r.star->set_name("cdt-favorite-" + code.code);
    r.star->set_valign(Gtk::ALIGN_CENTER);
    r.star->show();
    r.pack_end(*r.star, Gtk::PACK_SHRINK);
}

// ---------------------------------------------------------------------------

CdtCodePicker::CdtCodePicker(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)), shown_(params_.value) {
    get_style_context()->add_class("cdt-code-picker");
    auto* label = Gtk::make_managed<Gtk::Label>(params_.labelText);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-label-medium");
    a11y::exclude(*label);
    pack_start(*label, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->get_style_context()->add_class("outlined-field");
    field_ = Gtk::make_managed<Surface>();
    field_->set_name("cdt-code-picker-field");
    field_->setCornerRadius(8);
    field_->get_style_context()->add_class("outlined-field");
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    inner->set_margin_start(12);
    inner->set_margin_end(8);
    inner->set_margin_top(12);
    inner->set_margin_bottom(12);
    auto* icon = Gtk::make_managed<MIcon>("medical_services", 20);
    a11y::exclude(*icon);
    inner->pack_start(*icon, Gtk::PACK_SHRINK);
    text_ = Gtk::make_managed<Gtk::Label>();
    text_->set_xalign(0);
    text_->set_ellipsize(Pango::ELLIPSIZE_END);
    a11y::exclude(*text_);
    inner->pack_start(*text_, Gtk::PACK_EXPAND_WIDGET);
    arrow_ = Gtk::make_managed<MIcon>("arrow_drop_down", 24);
    a11y::exclude(*arrow_);
    arrow_->set_no_show_all(true);
    inner->pack_start(*arrow_, Gtk::PACK_SHRINK);
    field_->add(*inner);
    field_->setOnTap([this] { open(); });
    a11y::setRole(*field_, ATK_ROLE_COMBO_BOX);
    row->pack_start(*field_, Gtk::PACK_EXPAND_WIDGET);
    clear_ = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "close", .tooltip = "Clear", .onPressed = [this] { setShown(std::nullopt, true); }});
    clear_->set_name("cdt-code-picker-clear");
    clear_->set_no_show_all(true);
    clear_->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*clear_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
    reflect();
}

CdtCodePicker::~CdtCodePicker() = default;

Gtk::Widget* CdtCodePicker::clearButton() const { return clear_; }

std::string CdtCodePicker::displayText() const {
    if (!shown_) return {};
    return shown_->code + kDot + shown_->displayLabel();
}

void CdtCodePicker::reflect() {
    const std::string text = displayText();
    text_->set_text(text.empty() ? params_.hintText : text);
    auto style = text_->get_style_context();
    if (text.empty()) style->add_class("dim-label");
    else style->remove_class("dim-label");
    arrow_->set_visible(!shown_);
    clear_->set_visible(shown_.has_value());
    a11y::setName(*field_, params_.labelText);
    a11y::setDescription(*field_, text.empty() ? params_.hintText : text);
}

void CdtCodePicker::setValue(const std::optional<CdtCode>& value) {
    if (value == params_.value) return;
    params_.value = value;
    shown_ = value;
    reflect();
}

void CdtCodePicker::setPreferredCategories(std::optional<std::vector<std::string>> categories) {
    params_.preferredCategories = std::move(categories);
}

void CdtCodePicker::setShown(std::optional<CdtCode> code, bool report) {
    shown_ = std::move(code);
    reflect();
    if (report && params_.onChanged) params_.onChanged(shown_);
}

void CdtCodePicker::open() {
    Gtk::Window* window = windowOf(*this);
    const int width = window ? window->get_allocated_width() : 0;
    const int height = window ? window->get_allocated_height() : 0;
    const bool dialog = width >= kDialogFromWidth;
    auto selected = shown_;
    auto preferred = params_.preferredCategories.value_or(std::vector<std::string>{});
    platform::DialogBuilder<CdtCode> build = [=](std::shared_ptr<platform::DialogHandle<CdtCode>> handle) -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<CdtCode>> weak = handle;
        auto* sheet = Gtk::make_managed<CdtPickerSheet>(selected, preferred, [weak](std::optional<CdtCode> result) {
            auto h = weak.lock();
            if (!h) return;
            if (result)
                h->close(std::move(*result));
            else
                h->dismiss();
        });
        // The frame around it adds 16 px on each side.
        if (dialog) sheet->set_size_request(kDialogWidth - 32, kDialogHeight - 32);
        else sheet->set_size_request(-1, std::max(200, static_cast<int>(height * 0.85) - 32));
        return sheet;
    };
    auto result = platform::showDialogOrSheet<CdtCode>(*this, std::move(build), {}, !dialog);
    result.onResult([this, alive = lifetime_.token()](const std::optional<CdtCode>* value, std::exception_ptr) {
        if (!alive || !value || !*value) return;
        const CdtCode& code = **value;
        if (code == cdtClearedMarker()) {
            setShown(std::nullopt, true);
            return;
        }
        if (auto* container = platform::ProviderScope::of(*this))
            platform::notifier(*container, cdtUserPrefsProvider)->recordUse(code.code);
        setShown(code, true);
    });
}

}  // namespace quorvane

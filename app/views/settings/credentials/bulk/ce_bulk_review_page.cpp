#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"

#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <any>

#include "app/models/credential_vault/vault_dates.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"
#include "app/views/settings/credentials/bulk/ce_file_sources.h"
#include "app/views/settings/credentials/bulk/ce_review_texts.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {
namespace {

enum RowType { kSummary = 0, kHeader = 1, kItem = 2 };

void keyed(Gtk::Widget& w, const std::string& key) {
    w.set_name(key);
    a11y::setKey(w, key);
}

void tone(Gtk::Widget& w, const char* cls) {
    auto style = w.get_style_context();
    for (const char* c : {"ce-bulk-primary", "ce-bulk-warning", "ce-bulk-error"}) style->remove_class(c);
    if (cls) style->add_class(cls);
}

bool editable(const CeBulkItem& item) {
    return item.status == CeBulkStatus::ready && item.save != CeBulkSave::saved && item.save != CeBulkSave::saving;
}

const char* statusTone(const CeBulkItem& item, const platform::CivilDate& today) {
    if (item.save == CeBulkSave::saved) return "ce-bulk-primary";
    if (item.save == CeBulkSave::saving) return nullptr;
    if (item.save == CeBulkSave::failed) return "ce-bulk-error";
    switch (item.status) {
    case CeBulkStatus::queued:
    case CeBulkStatus::reading: return nullptr;
    case CeBulkStatus::failed: return "ce-bulk-error";
    case CeBulkStatus::ready:
        if (item.duplicate || item.needsLook(today)) return "ce-bulk-warning";
        return "ce-bulk-primary";
    }
    return nullptr;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ceBulkCategoryChoices(const VaultCatalog* catalog,
                                                                       const std::optional<std::string>& current) {
    std::vector<std::pair<std::string, std::string>> out;
    if (catalog) out = catalog->ceCategories;
    if (current && std::none_of(out.begin(), out.end(), [&](const auto& c) { return c.first == *current; }))
        out.emplace_back(*current, catalog ? catalog->categoryLabel(current) : *current);
    return out;
}

std::string ceBulkDetailLine(const CeBulkItem& item, const VaultCatalog* catalog) {
    std::vector<std::string> parts;
    if (auto p = platform::asciiTrim(item.provider); !p.empty()) parts.push_back(p);
    if (item.completedOn) parts.push_back(displayDate(item.completedOn));
    if (auto h = item.hours(); h && *h > 0) parts.push_back(platform::asciiTrim(item.hoursText) + " h");
    if (item.category) parts.push_back(catalog ? catalog->categoryLabel(item.category) : *item.category);
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
    return out;
}

// ---- CeBulkEditor

CeBulkEditor::CeBulkEditor(std::shared_ptr<CeBulkController> controller, CeBulkItemPtr item,
                           const VaultCatalog* catalog)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), controller_(std::move(controller)), item_(std::move(item)) {
    get_style_context()->add_class("ce-bulk-editor");
    const std::string id = std::to_string(item_->id);
    auto labelled = [](const char* label, Gtk::Entry& entry, const std::string& key, Gtk::Box& into) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* l = Gtk::make_managed<Gtk::Label>(label);
        l->set_xalign(0);
        l->set_mnemonic_widget(entry);
        box->pack_start(*l, Gtk::PACK_SHRINK);
        box->pack_start(entry, Gtk::PACK_SHRINK);
        keyed(entry, key);
        a11y::setName(entry, label);
        into.pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    };
    labelled("Course", course_, "ceBulk.edit.title." + id, *this);
    labelled("Provider", provider_, "ceBulk.edit.provider." + id, *this);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    VaultDateField::Params dp;
    dp.label = "Completed on";
    dp.required = true;
    dp.allowFuture = false;
    dp.value = item_->completedOn;
    dp.key = "ceBulk.edit.date." + id;
    std::weak_ptr<CeBulkController> weak = controller_;
    CeBulkItemPtr it = item_;
    dp.today = [c = controller_] { return c->today(); };
    dp.onChanged = [weak, it](const std::optional<std::string>& day) {
        auto c = weak.lock();
        if (!c || !day) return;
        CeBulkController::Edit e;
        e.completedOn = *day;
        c->edit(it, e);
    };
    date_ = Gtk::make_managed<VaultDateField>(std::move(dp));
    line->pack_start(*date_, Gtk::PACK_EXPAND_WIDGET);
    hours_.set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    hours_.set_width_chars(6);
    labelled("Hours", hours_, "ceBulk.edit.hours." + id, *line);
    // The hours' label sits above its field; the two fields share a baseline.
    for (Gtk::Widget* w : line->get_children()) w->set_valign(Gtk::ALIGN_END);
    pack_start(*line, Gtk::PACK_SHRINK);
    auto* catLabel = Gtk::make_managed<Gtk::Label>("Category");
    catLabel->set_xalign(0);
    catLabel->set_mnemonic_widget(category_);
    pack_start(*catLabel, Gtk::PACK_SHRINK);
    keyed(category_, "ceBulk.edit.category." + id);
    a11y::setName(category_, "Category");
    category_.set_halign(Gtk::ALIGN_START);
    pack_start(category_, Gtk::PACK_SHRINK);
    keyed(remove_, "ceBulk.edit.remove." + id);
    remove_.set_relief(Gtk::RELIEF_NONE);
    remove_.set_halign(Gtk::ALIGN_END);
    pack_start(remove_, Gtk::PACK_SHRINK);

    refresh(catalog);
    auto apply = [this](std::optional<std::string> CeBulkController::Edit::* field, Gtk::Entry& entry) {
        entry.signal_changed().connect([this, field, &entry] {
            if (filling_ || !controller_ || controller_->disposed()) return;
            CeBulkController::Edit e;
            e.*field = entry.get_text();
            controller_->edit(item_, e);
        });
    };
    apply(&CeBulkController::Edit::title, course_);
    apply(&CeBulkController::Edit::provider, provider_);
    apply(&CeBulkController::Edit::hoursText, hours_);
    category_.signal_changed().connect([this] {
        if (filling_ || !controller_ || controller_->disposed()) return;
        const int row = category_.get_active_row_number();
        if (row < 0 || row >= static_cast<int>(choices_.size())) return;
        CeBulkController::Edit e;
        e.category = choices_[static_cast<std::size_t>(row)].first;
        controller_->edit(item_, e);
    });
    remove_.signal_clicked().connect([this] {
        // The editor goes with its item: keep what the call needs.
        auto controller = controller_;
        auto item = item_;
        controller->remove(item);
    });
    show_all_children();
}

void CeBulkEditor::refresh(const VaultCatalog* catalog) {
    filling_ = true;
    auto set = [](Gtk::Entry& e, const std::string& v) {
        if (e.get_text() != v) e.set_text(v);
    };
    set(course_, item_->title);
    set(provider_, item_->provider);
    set(hours_, item_->hoursText);
    if (date_->value() != item_->completedOn) date_->setValue(item_->completedOn);
    fillCategories(catalog);
    filling_ = false;
}

void CeBulkEditor::fillCategories(const VaultCatalog* catalog) {
    auto choices = ceBulkCategoryChoices(catalog, item_->category);
    if (choices != choices_) {
        choices_ = std::move(choices);
        category_.remove_all();
        for (const auto& c : choices_) category_.append(c.first, c.second);
    }
    if (item_->category) category_.set_active_id(*item_->category);
}

// ---- CeBulkLookSheet

CeBulkLookSheet::CeBulkLookSheet(std::shared_ptr<CeBulkController> controller, std::vector<int> ids,
                                 const VaultCatalog* catalog, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      controller_(std::move(controller)),
      ids_(std::move(ids)),
      catalog_(catalog),
      close_(std::move(close)) {
    property_margin() = 16;
    keyed(step_, "ceBulk.lookStep");
    step_.set_xalign(0);
    step_.get_style_context()->add_class("text-title-medium");
    reason_.set_xalign(0);
    reason_.set_line_wrap(true);
    tone(reason_, "ce-bulk-warning");
    reason_.set_no_show_all(true);
    keyed(next_, "ceBulk.lookNext");
    next_.get_style_context()->add_class("suggested-action");
    next_.set_halign(Gtk::ALIGN_END);
    pack_start(step_, Gtk::PACK_SHRINK);
    pack_start(reason_, Gtk::PACK_SHRINK);
    pack_start(editorSlot_, Gtk::PACK_SHRINK);
    pack_start(next_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    next_.signal_clicked().connect([this, alive] {
        if (!alive) return;
        if (index_ + 1 >= ids_.size()) {
            if (close_) close_();
            return;
        }
        ++index_;
        show();
    });
    listener_ = controller_->addListener([this, alive] {
        if (alive) refreshReason();
    });
    show();
}

CeBulkLookSheet::~CeBulkLookSheet() {
    lifetime_.end();
    if (controller_) controller_->removeListener(listener_);
}

void CeBulkLookSheet::show() {
    if (editor_) {
        editorSlot_.remove(*editor_);
        delete editor_;
        editor_ = nullptr;
    }
    CeBulkItemPtr item;
    for (const auto& i : controller_->items())
        if (index_ < ids_.size() && i->id == ids_[index_]) item = i;
    const bool present = item != nullptr;
    step_.set_visible(present);
    next_.set_visible(present);
    if (!present) {
        reason_.hide();
        return;
    }
    step_.set_text(std::to_string(index_ + 1) + " of " + std::to_string(ids_.size()));
    next_.set_label(index_ + 1 >= ids_.size() ? "Done" : "Next");
    editor_ = new CeBulkEditor(controller_, item, catalog_);
    editorSlot_.pack_start(*editor_, Gtk::PACK_SHRINK);
    editor_->show();
    refreshReason();
}

void CeBulkLookSheet::refreshReason() {
    if (!editor_) return;
    const auto& items = controller_->items();
    if (std::find(items.begin(), items.end(), editor_->item()) == items.end()) {
        show();
        return;
    }
    auto reason = editor_->item()->lookReason(controller_->today());
    reason_.set_text(reason.value_or(""));
    reason_.set_visible(reason.has_value());
    editor_->refresh(catalog_);
}

// ---- CeBulkRow

CeBulkRow::CeBulkRow() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    get_style_context()->add_class("ce-bulk-row");
    property_margin() = 4;
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_lines(2);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    detail_.set_xalign(0);
    detail_.set_ellipsize(Pango::ELLIPSIZE_END);
    detail_.get_style_context()->add_class("ce-bulk-detail");
    titleBox_.pack_start(title_, Gtk::PACK_SHRINK);
    titleBox_.pack_start(detail_, Gtk::PACK_SHRINK);
    titleArea_.add(titleBox_);
    titleArea_.set_relief(Gtk::RELIEF_NONE);
    edit_.set_relief(Gtk::RELIEF_NONE);
    top_.pack_start(check_, Gtk::PACK_SHRINK);
    top_.pack_start(titleArea_, Gtk::PACK_EXPAND_WIDGET);
    top_.pack_start(status_, Gtk::PACK_SHRINK);
    top_.pack_start(edit_, Gtk::PACK_SHRINK);
    pack_start(top_, Gtk::PACK_SHRINK);
    failedText_.set_xalign(0);
    failedText_.set_line_wrap(true);
    tone(failedText_, "ce-bulk-error");
    failedLine_.pack_start(failedText_, Gtk::PACK_EXPAND_WIDGET);
    failedLine_.pack_start(retry_, Gtk::PACK_SHRINK);
    failedLine_.pack_start(remove_, Gtk::PACK_SHRINK);
    pack_start(failedLine_, Gtk::PACK_SHRINK);
    note_.set_xalign(0);
    note_.set_line_wrap(true);
    pack_start(note_, Gtk::PACK_SHRINK);
    pack_start(editorSlot_, Gtk::PACK_SHRINK);
    show_all();
    // The list shows a row with show_all; these are shown by bind alone.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&detail_, &edit_, &failedLine_, &note_})
        w->set_no_show_all(true);
    check_.signal_toggled().connect([this] {
        if (binding_ || !page_ || !item_ || page_->controller_->disposed()) return;
        page_->controller_->setChecked(item_, check_.get_active());
    });
    auto toggle = [this] {
        if (page_ && item_ && editable(*item_)) page_->toggleEditor(item_->id);
    };
    titleArea_.signal_clicked().connect(toggle);
    edit_.signal_clicked().connect(toggle);
    retry_.signal_clicked().connect([this] {
        if (page_ && item_) page_->controller_->retry(item_);
    });
    remove_.signal_clicked().connect([this] {
        if (!page_ || !item_) return;
        auto controller = page_->controller_;
        auto item = item_;
        controller->remove(item);
    });
}

void CeBulkRow::bind(CeBulkReviewPage& page, const CeBulkItemPtr& item) {
    binding_ = true;
    const bool sameItem = item_ == item;
    page_ = &page;
    item_ = item;
    const std::string id = std::to_string(item->id);
    const auto today = page.controller_->today();
    keyed(*this, "ceBulk.row." + id);
    keyed(check_, "ceBulk.check." + id);
    keyed(retry_, "ceBulk.retry." + id);
    keyed(title_, "ceBulk.title." + id);
    keyed(detail_, "ceBulk.hours." + id);
    const bool ready = item->status == CeBulkStatus::ready;
    const bool canEdit = editable(*item);
    check_.set_active(item->checked);
    check_.set_sensitive(ready && item->save != CeBulkSave::saved && !item->missingRequired(today) && !page.saving_);
    const std::string t = platform::asciiTrim(item->title);
    const std::string shownTitle = ready && !t.empty() ? t : item->file.name;
    title_.set_text(shownTitle);
    a11y::setName(check_, "Save " + shownTitle);
    detail_.set_text(ready ? ceBulkDetailLine(*item, page.catalog()) : "");
    detail_.set_visible(ready && !detail_.get_text().empty());
    titleArea_.set_sensitive(canEdit);
    a11y::setName(titleArea_, shownTitle);
    status_.set_text(ceBulkStatusLabel(*item, today));
    tone(status_, statusTone(*item, today));
    const bool open = canEdit && page.expandedIds_.count(item->id) > 0;
    edit_.set_visible(canEdit);
    edit_.set_image_from_icon_name(open ? "go-up-symbolic" : "document-edit-symbolic");
    edit_.set_tooltip_text(open ? "Close" : "Edit");
    a11y::setName(edit_, open ? "Close" : "Edit");
    const bool failedRead = item->status == CeBulkStatus::failed;
    failedLine_.set_visible(failedRead);
    failedText_.set_text(item->error.value_or("Could not read it."));
    std::optional<std::string> note;
    const char* noteTone = nullptr;
    if (item->save == CeBulkSave::failed) {
        note = item->saveError.value_or("Could not save it.");
        noteTone = "ce-bulk-error";
    } else if (ready && item->save != CeBulkSave::saved) {
        note = item->lookReason(today);
        noteTone = "ce-bulk-warning";
    }
    note_.set_text(note.value_or(""));
    note_.set_visible(note.has_value());
    tone(note_, noteTone);
    if (editor_ && (!open || !sameItem)) {
        editorSlot_.remove(*editor_);
        delete editor_;
        editor_ = nullptr;
    }
    if (open && !editor_) {
        editor_ = new CeBulkEditor(page.controller_, item, page.catalog());
        editorSlot_.pack_start(*editor_, Gtk::PACK_SHRINK);
        editor_->show();
    } else if (editor_) {
        editor_->refresh(page.catalog());
    }
    binding_ = false;
}

// ---- CeBulkReviewPage

CeBulkReviewPage::CeBulkReviewPage(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      params_(std::move(params)),
      controller_(params_.controller) {
    set_name("ceBulk.page");
    auto* heading = Gtk::make_managed<Gtk::Label>("Review certificates");
    heading->set_xalign(0);
    heading->property_margin() = 16;
    heading->get_style_context()->add_class("text-title-large");
    pack_start(*heading, Gtk::PACK_SHRINK);

    summaryCard_.get_style_context()->add_class("ce-bulk-summary");
    summaryCard_.property_margin() = 4;
    keyed(summary_, "ceBulk.summary");
    summary_.set_xalign(0);
    summary_.set_line_wrap(true);
    summary_.get_style_context()->add_class("text-title-medium");
    keyed(progress_, "ceBulk.progress");
    a11y::setName(progress_, "Reading certificates");
    keyed(look_, "ceBulk.look");
    look_.get_style_context()->add_class("ce-bulk-tonal");
    look_.set_halign(Gtk::ALIGN_START);
    keyed(details_, "ceBulk.details");
    details_.set_relief(Gtk::RELIEF_NONE);
    details_.set_halign(Gtk::ALIGN_START);
    summaryCard_.pack_start(summary_, Gtk::PACK_SHRINK);
    summaryCard_.pack_start(progress_, Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->pack_start(look_, Gtk::PACK_SHRINK);
    actions->pack_start(details_, Gtk::PACK_SHRINK);
    summaryCard_.pack_start(*actions, Gtk::PACK_SHRINK);
    summaryCard_.show_all();
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&progress_, &look_, &details_}) w->set_no_show_all(true);

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string& key) {
        if (key == "summary") return static_cast<int>(kSummary);
        return key.rfind("ceBulk.group.", 0) == 0 ? static_cast<int>(kHeader) : static_cast<int>(kItem);
    };
    builder.create = [this](int type) -> Gtk::Widget* {
        if (type == kSummary) {
            auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            if (auto* parent = summaryCard_.get_parent()) static_cast<Gtk::Container*>(parent)->remove(summaryCard_);
            holder->pack_start(summaryCard_, Gtk::PACK_SHRINK);
            holder->show();
            return holder;
        }
        if (type == kHeader) {
            auto* l = Gtk::make_managed<Gtk::Label>();
            l->set_xalign(0);
            l->property_margin() = 8;
            l->get_style_context()->add_class("text-title-small");
            l->show();
            return l;
        }
        return Gtk::make_managed<CeBulkRow>();
    };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    builder.estimatedHeight = [](int type) { return type == kItem ? 72.0 : type == kHeader ? 32.0 : 96.0; };
    builder.accessibleName = [this](const std::string& key) -> std::string {
        if (key == "summary") return summary_.get_text();
        if (key.rfind("item.", 0) == 0)
            if (auto item = itemById(std::stoi(key.substr(5)))) return item->file.name;
        return key;
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Certificates";
    list_ = platform::VirtualList::create(std::move(builder), options);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    empty_.set_halign(Gtk::ALIGN_CENTER);
    empty_.set_name("ceBulk.empty");
    body_.pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(list_->widget());
    body_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

    bar_.property_margin() = 12;
    keyed(addMore_, "ceBulk.addMore");
    keyed(save_, "ceBulk.saveAll");
    save_.get_style_context()->add_class("suggested-action");
    bar_.pack_start(addMore_, Gtk::PACK_SHRINK);
    bar_.pack_end(save_, Gtk::PACK_SHRINK);
    pack_start(bar_, Gtk::PACK_SHRINK);
    show_all();

    auto alive = lifetime_.token();
    look_.signal_clicked().connect([this, alive] {
        if (alive) openLookSheet();
    });
    details_.signal_clicked().connect([this, alive] {
        if (alive) toggleDetails();
    });
    addMore_.signal_clicked().connect([this, alive] {
        if (alive) addMore().ignore();
    });
    save_.signal_clicked().connect([this, alive] {
        if (alive) saveAll().ignore();
    });
    listener_ = controller_->addListener([this, alive] {
        if (alive) rebuild();
    });
    platform::ProviderBinding::watch(*this, container_, vaultCatalogProvider,
                                     [this, alive](const platform::AsyncValue<VaultCatalog>& value) {
                                         if (!alive) return;
                                         const VaultCatalog* loaded = value.hasError() ? nullptr : value.valueOrNull();
                                         catalog_ = loaded ? std::optional<VaultCatalog>(*loaded) : std::nullopt;
                                         rebuildAll();
                                     });
    rebuildAll();
}

CeBulkReviewPage::~CeBulkReviewPage() {
    lifetime_.end();
    controller_->removeListener(listener_);
    // Unsaved readings leave the ledger's drafts with the page.
    controller_->discardUnsaved();
    controller_->dispose();
}

const VaultCatalog* CeBulkReviewPage::catalog() const { return catalog_ ? &*catalog_ : nullptr; }

CeBulkItemPtr CeBulkReviewPage::itemById(int id) const {
    for (const auto& i : controller_->items())
        if (i->id == id) return i;
    return nullptr;
}

CeBulkRow* CeBulkReviewPage::row(int id) {
    return dynamic_cast<CeBulkRow*>(list_->rowContent("item." + std::to_string(id)));
}

std::vector<std::string> CeBulkReviewPage::keys() const {
    std::vector<std::string> out{"summary"};
    if (!showDetails_ || controller_->readingCount() > 0) return out;
    const auto grouping = groupCeBulkByYear(controller_->items());
    for (const auto& i : grouping.pending) out.push_back("item." + std::to_string(i->id));
    for (const auto& g : grouping.groups) {
        out.push_back("ceBulk.group." + (g.year ? std::to_string(*g.year) : std::string("none")));
        for (const auto& i : g.items) out.push_back("item." + std::to_string(i->id));
    }
    return out;
}

// What a row shows; a row is bound again only when this changed.
std::string CeBulkReviewPage::signature(const std::string& key) const {
    if (key == "summary") return {};
    const std::string base = std::string(saving_ ? "s" : "-") + (catalog_ ? "c" : "-");
    if (key.rfind("ceBulk.group.", 0) == 0) {
        for (const auto& g : groupCeBulkByYear(controller_->items()).groups)
            if ("ceBulk.group." + (g.year ? std::to_string(*g.year) : std::string("none")) == key)
                return ceBulkGroupHeader(g);
        return {};
    }
    auto item = itemById(std::stoi(key.substr(5)));
    if (!item) return {};
    const auto today = controller_->today();
    std::string s = base;
    s += std::to_string(static_cast<int>(item->status)) + "|" + std::to_string(static_cast<int>(item->save)) + "|" +
         (item->checked ? "1" : "0") + (item->duplicate ? "1" : "0") + (expandedIds_.count(item->id) ? "1" : "0") +
         "|" + item->title + "|" + item->provider + "|" + item->completedOn.value_or("") + "|" + item->hoursText +
         "|" + item->category.value_or("") + "|" + item->error.value_or("") + "|" + item->saveError.value_or("") +
         "|" + ceBulkStatusLabel(*item, today) + "|" + item->lookReason(today).value_or("") + "|" +
         (item->missingRequired(today) ? "1" : "0");
    return s;
}

void CeBulkReviewPage::bindRow(Gtk::Widget& row, const std::string& key) {
    ++binds_;
    if (key == "summary") return;
    if (auto* header = dynamic_cast<Gtk::Label*>(&row)) {
        keyed(*header, key);
        header->set_text(signature(key));
        tone(*header, key == "ceBulk.group.none" ? "ce-bulk-warning" : nullptr);
        return;
    }
    if (auto* r = dynamic_cast<CeBulkRow*>(&row))
        if (auto item = itemById(std::stoi(key.substr(5)))) r->bind(*this, item);
}

void CeBulkReviewPage::rebuildAll() {
    shown_.clear();
    rebuild();
    for (const auto& key : list_->keys()) list_->update(key);
}

void CeBulkReviewPage::rebuild() {
    const auto& items = controller_->items();
    const int reading = controller_->readingCount();
    summary_.set_text(ceBulkSummaryLine(*controller_));
    progress_.set_visible(reading > 0);
    if (!items.empty())
        progress_.set_fraction(static_cast<double>(controller_->doneCount()) / static_cast<double>(items.size()));
    const auto look = controller_->needsLookRows();
    look_.set_visible(reading == 0 && !look.empty());
    look_.set_label("Look at " + std::to_string(look.size()));
    details_.set_visible(reading == 0);
    details_.set_label(showDetails_ ? "Hide details" : "Review details");
    empty_.set_visible(items.empty());
    scroll_.set_visible(true);
    addMore_.set_visible(items.size() < CeBulkController::kMaxItems);
    addMore_.set_sensitive(!saving_);
    const std::size_t toSave = controller_->toSave().size();
    save_.set_visible(reading == 0);
    save_.set_label("Save " + std::to_string(toSave));
    save_.set_sensitive(toSave > 0 && !saving_);

    auto keys = this->keys();
    std::map<std::string, std::string> now;
    for (const auto& k : keys) now[k] = signature(k);
    const bool sameKeys = keys == list_->keys();
    if (!sameKeys) list_->setKeys(keys);
    for (const auto& [k, sig] : now) {
        auto it = shown_.find(k);
        if (it != shown_.end() && it->second != sig) list_->update(k);
    }
    shown_ = std::move(now);
}

void CeBulkReviewPage::toggleDetails() {
    showDetails_ = !showDetails_;
    rebuild();
}

void CeBulkReviewPage::toggleEditor(int id) {
    if (!expandedIds_.erase(id)) expandedIds_.insert(id);
    rebuild();
}

void CeBulkReviewPage::openLookSheet() {
    std::vector<int> ids;
    for (const auto& i : controller_->needsLookRows()) ids.push_back(i->id);
    if (ids.empty()) return;
    auto controller = controller_;
    const VaultCatalog* cat = catalog();
    auto shown = showMSheet(
        *this,
        [controller, ids, cat](MSheetHandle& handle) -> Gtk::Widget* {
            return Gtk::make_managed<CeBulkLookSheet>(controller, ids, cat, [&handle] { handle.close(std::any()); });
        },
        "");
    shown.ignore();
}

platform::Future<void> CeBulkReviewPage::saveAll() {
    if (saving_) co_return;
    auto alive = lifetime_.token();
    auto controller = controller_;
    saving_ = true;
    rebuild();
    auto saving = controller->saveAll();
    const int saved = co_await std::move(saving);
    if (!alive) co_return;
    saving_ = false;
    if (saved > 0) invalidateVault(container_);
    rebuild();
    if (controller->allSaved()) {
        close();
        co_return;
    }
    int failed = 0;
    for (const auto& i : controller->items())
        if (i->save == CeBulkSave::failed) ++failed;
    if (auto report = ceBulkSaveReport(saved, failed)) showMToast(*this, *report, MToastTone::error);
}

platform::Future<void> CeBulkReviewPage::addMore() {
    if (!params_.pickMore || saving_) co_return;
    auto alive = lifetime_.token();
    std::optional<std::vector<CeCaptureFile>> picked;
    try {
        auto picking = params_.pickMore();
        picked = co_await std::move(picking);
    } catch (...) {
        if (alive) showMToast(*this, "Could not open those files.", MToastTone::error);
        co_return;
    }
    if (!alive || !picked || picked->empty() || controller_->disposed()) co_return;
    // The files picked now were never part of the first answer.
    auto asking = params_.attest ? params_.attest(picked->size()) : showCeAttestDialog(*this, picked->size());
    const bool confirmed = co_await std::move(asking);
    if (!alive || !confirmed || controller_->disposed()) co_return;
    const std::size_t given = picked->size();
    const std::size_t accepted = controller_->addFiles(std::move(*picked), params_.addMethod);
    if (accepted < given) showMToast(*this, ceBatchCapMessage(accepted));
}

void CeBulkReviewPage::close() {
    if (closed_) return;
    closed_ = true;
    if (params_.close) params_.close();
    else routerGoBack(*this);
}

}  // namespace quorvane

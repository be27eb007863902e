#include "app/views/files/files_page.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/togglebutton.h>

#include <cstdio>

#include "app/api/files_api.h"
#include "app/views/files/files_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

constexpr auto kFilesSearchDelay = std::chrono::milliseconds(300);

const char* filesKindIcon(ArtifactKind kind) {
    switch (kind) {
        case ArtifactKind::note: return "sticky_note_2";
        case ArtifactKind::letter: return "mail_outline";
        case ArtifactKind::exportCard: return "image";
        case ArtifactKind::upload: return "insert_drive_file";
    }
    return "insert_drive_file";
}

// Text shown as written: set as plain text, never as markup.
Gtk::Label* filesLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

// The icon, the title and the message, centred.
Gtk::Box* filesMessage(const std::string& icon, const std::string& title, const std::string& message) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_margin_top(32);
    box->set_margin_start(24);
    box->set_margin_end(24);
    box->pack_start(*Gtk::make_managed<MIcon>(icon, 40), Gtk::PACK_SHRINK);
    auto* t = filesLabel(title, "title");
    t->set_xalign(0.5);
    t->set_line_wrap(true);
    t->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*t, Gtk::PACK_SHRINK);
    if (!message.empty()) {
        auto* m = filesLabel(message, "dim-label");
        m->set_xalign(0.5);
        m->set_line_wrap(true);
        m->set_max_width_chars(60);
        m->set_justify(Gtk::JUSTIFY_CENTER);
        box->pack_start(*m, Gtk::PACK_SHRINK);
    }
    return box;
}

// The preview: the document fetched afresh, its title over its body.
class FilesPreview : public Gtk::Box {
public:
    FilesPreview(platform::ProviderContainer& container, const std::string& id)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
        a11y::setKey(*this, "files-preview");
        set_border_width(16);
        platform::ProviderBinding::watch(*this, container, fileDocumentProvider(id),
                                         [this](const platform::AsyncValue<DocumentModel>& v) { show(v); });
    }

private:
    void show(const platform::AsyncValue<DocumentModel>& value) {
        for (auto* child : get_children()) platform::discardChild(*this, *child);
        if (const DocumentModel* d = value.valueOrNull(); d && !value.isLoading()) {
            auto* title = filesLabel(d->title, "title-large");
            title->set_line_wrap(true);
            title->set_selectable(true);
            a11y::setRole(*title, ATK_ROLE_HEADING);
            pack_start(*title, Gtk::PACK_SHRINK);
            auto* body = Gtk::make_managed<platform::MarkdownView>();
            body->set_name("files-preview-body");
            body->setMarkdown(d->body.value_or(""));
            pack_start(*body, Gtk::PACK_SHRINK);
        } else if (value.hasError() && !value.isLoading()) {
            auto* failed = filesLabel("That document could not be opened.");
            a11y::setKey(*failed, "files-preview-error");
            pack_start(*failed, Gtk::PACK_SHRINK);
        } else {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            spinner->set_size_request(32, 32);
            a11y::setName(*spinner, "Opening the document");
            pack_start(*spinner, Gtk::PACK_SHRINK);
        }
        show_all();
    }
};

}  // namespace

std::string filesRowSubtitle(const DocumentModel& document) {
    std::string line(document.kind.label());
    if (!document.createdAt) return line;
    const platform::DateTime local = document.createdAt->toLocal();
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.year(), local.month(), local.day());
    return line + " \u00B7 " + day;
}

FilesPage::FilesPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("files-page");
    set_hexpand(true);
    set_vexpand(true);
    auto* bar = PageBar::withBack("Files", *this);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* search = Gtk::make_managed<Gtk::SearchEntry>();
    search_ = search;
    a11y::setKey(*search, "files-search");
    search->set_placeholder_text("Search your files");
    a11y::setName(*search, "Search your files");
    search->set_margin_start(12);
    search->set_margin_end(12);
    search->set_margin_top(8);
    search->signal_changed().connect([this] { onSearchChanged(); });
    pack_start(*search, Gtk::PACK_SHRINK);

    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips->set_margin_start(12);
    chips->set_margin_end(12);
    chips->set_margin_top(8);
    chips->set_margin_bottom(8);
    a11y::setName(*chips, "Filter by kind");
    for (ArtifactKind kind : {ArtifactKind::note, ArtifactKind::letter, ArtifactKind::exportCard}) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(std::string(kind.label()));
        chip->get_style_context()->add_class("chip");
        a11y::setKey(*chip, "files-filter-" + std::string(kind.wire()));
        a11y::setName(*chip, std::string(kind.label()));
        chip->signal_toggled().connect([this, kind] {
            if (syncingChips_) return;
            platform::notifier(container_, filesKindFilterProvider)->toggle(kind);
        });
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
        chips_.push_back(chip);
    }
    auto* chipScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    chipScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    chipScroll->add(*chips);
    pack_start(*chipScroll, Gtk::PACK_SHRINK);

    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();

    platform::ProviderBinding::watch(*this, container_, filesKindFilterProvider,
                                     [this](const std::optional<ArtifactKind>& current) {
                                         syncingChips_ = true;
                                         const ArtifactKind kinds[] = {ArtifactKind::note, ArtifactKind::letter,
                                                                       ArtifactKind::exportCard};
                                         for (std::size_t i = 0; i < chips_.size(); ++i)
                                             chips_[i]->set_active(current && *current == kinds[i]);
                                         syncingChips_ = false;
                                     });
    platform::ProviderBinding::watch(
        *this, container_, myFilesProvider,
        [this](const platform::AsyncValue<std::vector<DocumentModel>>& v) { render(v); });
}

FilesPage::~FilesPage() {
    debounce_.cancel();
    lifetime_.end();
}

void FilesPage::open(Gtk::Widget& context) {
    if (platform::Router* r = platform::routerOf(context)) r->push("/files").ignore();
}

void FilesPage::onSearchChanged() {
    debounce_.cancel();
    debounce_ = platform::EventLoop::current().postDelayed(kFilesSearchDelay, lifetime_.guard([this] {
        platform::notifier(container_, filesSearchQueryProvider)->set(search_->get_text());
    }));
}

void FilesPage::showPart(const std::string& name, Gtk::Widget* content) {
    for (const char* old : {"loading", "error", "list"})
        if (Gtk::Widget* w = stack_->get_child_by_name(old)) platform::discardChild(*stack_, *w);
    stack_->add(*content, name);
    content->show_all();
    stack_->set_visible_child(name);
    shown_ = name == "list" ? shown_ : name;
}

void FilesPage::render(const platform::AsyncValue<std::vector<DocumentModel>>& value) {
    if (value.isLoading() || (!value.hasValue() && !value.hasError())) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_size_request(32, 32);
        spinner->start();
        a11y::setName(*spinner, "Loading your files");
        showPart("loading", spinner);
        return;
    }
    if (value.hasError()) {
        showError(value.error());
        return;
    }
    showList(*value.valueOrNull());
}

void FilesPage::showError(std::exception_ptr error) {
    const auto* failure = platform::errorAs<FilesApiException>(error);
    const bool unavailable = failure && failure->status == 503;
    Gtk::Box* box = unavailable ? filesMessage("cloud_off", "Files are not available right now", "")
                                : filesMessage("error_outline", "Your files could not be loaded", "");
    a11y::setKey(*box, "files-error");
    if (!unavailable) {
        auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
        a11y::setKey(*retry, "files-retry");
        a11y::setName(*retry, "Try again");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] { platform::notifier(container_, myFilesProvider)->refresh().ignore(); });
        box->pack_start(*retry, Gtk::PACK_SHRINK);
    }
    shown_ = "error";
    showPart("error", box);
}

void FilesPage::showList(const std::vector<DocumentModel>& documents) {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    if (documents.empty()) {
        const bool filtered = platform::read(container_, filesKindFilterProvider).has_value() ||
                              !platform::read(container_, filesSearchQueryProvider).empty();
        Gtk::Box* empty =
            filtered ? filesMessage("search_off", "Nothing matched", "Try a different search, or clear the filter.")
                     : filesMessage("folder_open", "No files yet",
                                    "Ask Veska to write a note or a referral letter, then save it here. Only you can "
                                    "see your Files.\n\nQuorvane carries no patient-identifiable information. Keep "
                                    "documents de-identified, the same as case photos.");
        a11y::setKey(*empty, "files-empty");
        content->pack_start(*empty, Gtk::PACK_SHRINK);
        shown_ = "empty";
    } else {
        // At most 50 rows: a plain column, whose controls Tab walks in order.
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        a11y::setKey(*list, "files-list");
        a11y::setName(*list, "Your files");
        a11y::setRole(*list, ATK_ROLE_LIST);
        for (const DocumentModel& d : documents) list->pack_start(*fileRow(d), Gtk::PACK_SHRINK);
        content->pack_start(*list, Gtk::PACK_SHRINK);
        shown_ = "list";
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*content);
    auto alive = lifetime_.token();
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scroll, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::makeReadyFuture();
        return platform::notifier(container_, myFilesProvider)->refresh();
    });
    const std::string shown = shown_;
    showPart("list", pull);
    shown_ = shown;
}

Gtk::Widget* FilesPage::fileRow(const DocumentModel& document) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    a11y::setRole(*line, ATK_ROLE_LIST_ITEM);
    line->set_margin_start(8);
    line->set_margin_end(8);
    auto* opener = Gtk::make_managed<Gtk::Button>();
    opener->set_relief(Gtk::RELIEF_NONE);
    a11y::setKey(*opener, "files-row-" + document.id);
    const std::string subtitle = filesRowSubtitle(document);
    a11y::setName(*opener, document.title + ", " + subtitle);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    inner->pack_start(*Gtk::make_managed<MIcon>(filesKindIcon(document.kind), 24), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = filesLabel(document.title);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_lines(1);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*filesLabel(subtitle, "dim-label"), Gtk::PACK_SHRINK);
    inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    opener->add(*inner);
    opener->signal_clicked().connect([this, document] { openPreview(document); });
    line->pack_start(*opener, Gtk::PACK_EXPAND_WIDGET);
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_relief(Gtk::RELIEF_NONE);
    remove->add(*Gtk::make_managed<MIcon>("delete_outline", 20));
    remove->set_tooltip_text("Delete");
    a11y::setKey(*remove, "files-delete-" + document.id);
    a11y::setName(*remove, "Delete " + document.title);
    remove->signal_clicked().connect([this, document] { confirmDelete(document).ignore(); });
    line->pack_end(*remove, Gtk::PACK_SHRINK);
    return line;
}

void FilesPage::openPreview(const DocumentModel& document) {
    platform::DraggableSheetOptions options;
    options.title = document.title;
    options.snaps = platform::SheetSnapPoints{0.7, 0.7, 1.0, {}};
    const std::string id = document.id;
    platform::showDraggableSheet<bool>(
        *this,
        [this, id](std::shared_ptr<platform::SheetHandle<bool>>) -> Gtk::Widget* {
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll->set_vexpand(true);
            scroll->add(*Gtk::make_managed<FilesPreview>(container_, id));
            return scroll;
        },
        options)
        .ignore();
}

platform::Future<void> FilesPage::confirmDelete(DocumentModel document) {
    auto alive = lifetime_.token();
    auto asking = platform::showDialog<bool>(
        *this,
        [document](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_border_width(16);
            auto* title = filesLabel("Delete this document?", "title");
            a11y::setRole(*title, ATK_ROLE_HEADING);
            box->pack_start(*title, Gtk::PACK_SHRINK);
            auto* text = filesLabel("\"" + document.title + "\" will be removed from your Files.");
            text->set_line_wrap(true);
            box->pack_start(*text, Gtk::PACK_SHRINK);
            auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            buttons->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            a11y::setKey(*cancel, "files-delete-cancel");
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(false);
            });
            auto* confirm = Gtk::make_managed<Gtk::Button>("Delete");
            confirm->get_style_context()->add_class("destructive-action");
            a11y::setKey(*confirm, "files-delete-confirm");
            confirm->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
            buttons->pack_start(*confirm, Gtk::PACK_SHRINK);
            box->pack_start(*buttons, Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{"Delete this document?", "Close"});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer.value_or(false) || !alive) co_return;
    auto deleting = platform::notifier(container_, myFilesProvider)->deleteDocument(document.id);
    const std::optional<std::string> message = co_await std::move(deleting);
    if (!message || !alive) co_return;
    if (platform::SnackbarHost* host = platform::SnackbarHost::of(*this)) {
        platform::SnackbarOptions options;
        options.message = *message;
        options.name = "files-snackbar";
        host->showSnackbar(std::move(options));
    }
}

}  // namespace quorvane

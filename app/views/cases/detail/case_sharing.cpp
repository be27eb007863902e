#include "app/views/cases/detail/case_sharing.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "app/providers/spaces/spaces_data_provider.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/utils/unicode_text.h"
#include "app/views/cases/add_comment/shared_to_spaces_provider.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr auto kSharingSnackBar = std::chrono::seconds(4);

std::string lowerName(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

Gtk::Widget* sharedChip(const std::string& icon, const std::string& text) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    chip->set_name("shared-to-chip");
    chip->get_style_context()->add_class("chip");
    chip->pack_start(*Gtk::make_managed<Gtk::Image>(icon, Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
    chip->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    a11y::setName(*chip, text);
    return chip;
}

// The member's spaces as check boxes; spaces without a role of the member
// cannot be chosen.
Gtk::Widget* checkListSpacePicker(platform::ProviderContainer& container, SharingSpacePickerRequest request) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_name("sharing-space-picker");
    auto chosen = std::make_shared<std::set<std::string>>(request.initial);
    auto onChanged = request.onChanged;
    const std::string emptyText = request.emptyText;
    platform::ProviderBinding::watch(
        *box, container, spacesDataProvider,
        [box, chosen, onChanged, emptyText](const platform::AsyncValue<std::vector<SpaceModel>>& value) {
            for (Gtk::Widget* w : box->get_children()) platform::discardChild(*box, *w);
            const auto* spaces = value.valueOrNull();
            if (!spaces) {
                if (value.isLoading()) box->pack_start(*Gtk::make_managed<Gtk::Spinner>(), Gtk::PACK_SHRINK);
                box->show_all();
                return;
            }
            if (spaces->empty()) box->pack_start(*Gtk::make_managed<Gtk::Label>(emptyText), Gtk::PACK_SHRINK);
            for (const SpaceModel& s : *spaces) {
                auto* check = Gtk::make_managed<Gtk::CheckButton>(s.name.empty() ? std::string("Space") : s.name);
                check->set_name("sharing-space-" + s.id);
                check->set_active(chosen->count(s.id) > 0);
                check->set_sensitive(s.currentUserRole.has_value());
                const std::string id = s.id;
                check->signal_toggled().connect([check, chosen, onChanged, id] {
                    if (check->get_active()) chosen->insert(id);
                    else chosen->erase(id);
                    if (onChanged) onChanged(*chosen);
                });
                box->pack_start(*check, Gtk::PACK_SHRINK);
            }
            box->show_all();
        });
    return box;
}

}  // namespace

std::vector<PostableSpace> sortedSharedSpaces(std::vector<PostableSpace> spaces) {
    std::stable_sort(spaces.begin(), spaces.end(), [](const PostableSpace& a, const PostableSpace& b) {
        if (a.isOrigin != b.isOrigin) return a.isOrigin;
        return lowerName(a.spaceName) < lowerName(b.spaceName);
    });
    return spaces;
}

std::string sharedSpaceChipText(const PostableSpace& space) {
    return space.spaceName.empty() ? std::string("Space") : space.spaceName;
}

const platform::Provider<SharingSpacePicker> sharingSpacePickerProvider(
    "sharingSpacePickerProvider", [](platform::Ref) -> SharingSpacePicker { return checkListSpacePicker; });

// ---------------------------------------------------------------------------

SharedToChips::SharedToChips(platform::ProviderContainer& container, std::string postId, bool manage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), container_(container), postId_(std::move(postId)), manageFlag_(manage) {
    set_name("shared-to-chips");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, sharedToSpacesProvider(postId_),
                                     [this, alive](const platform::AsyncValue<std::vector<PostableSpace>>& value) {
                                         if (!alive) return;
                                         show(value.isLoading() || value.hasError() ? nullptr : value.valueOrNull());
                                     });
}

SharedToChips::~SharedToChips() { lifetime_.end(); }

std::vector<std::string> SharedToChips::chipTexts() const { return texts_; }

void SharedToChips::show(const std::vector<PostableSpace>* spaces) {
    for (Gtk::Widget* w : get_children()) platform::discardChild(*this, *w);
    chips_ = nullptr;
    manage_ = nullptr;
    texts_.clear();
    if (!spaces || (spaces->empty() && !manageFlag_)) {
        hide();
        return;
    }
    auto* label = Gtk::make_managed<Gtk::Label>("Shared to");
    label->set_xalign(0);
    label->get_style_context()->add_class("dim-label");
    pack_start(*label, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<platform::ChipRow>(8, 8);
    for (const PostableSpace& s : sortedSharedSpaces(*spaces)) {
        texts_.push_back(sharedSpaceChipText(s));
        row->append(*sharedChip(s.isOrigin ? "go-home-symbolic" : "view-grid-symbolic", texts_.back()));
    }
    if (manageFlag_) {
        const std::string text = spaces->empty() ? "Share" : "Manage";
        manage_ = Gtk::make_managed<Gtk::Button>();
        manage_->set_name("shared-to-manage");
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        inner->pack_start(*Gtk::make_managed<Gtk::Image>("document-edit-symbolic", Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
        inner->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
        manage_->add(*inner);
        a11y::setName(*manage_, text);
        texts_.push_back(text);
        auto alive = lifetime_.token();
        manage_->signal_clicked().connect([this, alive] {
            if (alive) ManageSharingSheet::show(*this, container_, postId_).ignore();
        });
        row->append(*manage_);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

// ---------------------------------------------------------------------------

platform::Future<void> ManageSharingSheet::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                std::string caseId) {
    platform::ProviderContainer* c = &container;
    auto closing = platform::showBottomSheet<bool>(
        context,
        [c, caseId](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<ManageSharingSheet>(*c, caseId, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        });
    co_await std::move(closing);
}

ManageSharingSheet::ManageSharingSheet(platform::ProviderContainer& container, std::string caseId,
                                       std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), caseId_(std::move(caseId)), close_(std::move(close)) {
    set_name("manage-sharing-sheet");
    set_border_width(16);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Manage sharing</b>");
    title->set_xalign(0);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>("Choose the spaces this case is shared into. Its home space always stays.");
    line->set_xalign(0);
    line->set_line_wrap(true);
    pack_start(*line, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    save_ = Gtk::make_managed<CButton>("Save", [this, alive] {
        if (alive && !saving_) save().ignore();
    }, CButton::Type::filled, "manage-sharing-save");
    save_->setEnabled(false);
    pack_start(*save_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container_, sharedToSpacesProvider(caseId_),
                                     [this, alive](const platform::AsyncValue<std::vector<PostableSpace>>& value) {
                                         if (!alive) return;
                                         if (const auto* spaces = value.valueOrNull(); spaces && !value.isLoading())
                                             showList(*spaces);
                                         else if (value.hasError() && !value.isLoading())
                                             showText(kSharingLoadFailedText, true);
                                         else if (!listShown_)
                                             showText("", false);
                                     });
    show_all();
}

ManageSharingSheet::~ManageSharingSheet() { lifetime_.end(); }

void ManageSharingSheet::clearBody() {
    for (Gtk::Widget* w : body_->get_children()) platform::discardChild(*body_, *w);
}

void ManageSharingSheet::showText(const std::string& text, bool error) {
    clearBody();
    listShown_ = false;
    save_->setEnabled(false);
    if (text.empty()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        body_->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_name("manage-sharing-error");
        if (error) label->get_style_context()->add_class("error");
        body_->pack_start(*label, Gtk::PACK_SHRINK);
    }
    body_->show_all();
}

void ManageSharingSheet::showList(const std::vector<PostableSpace>& spaces) {
    current_.clear();
    home_.reset();
    for (const PostableSpace& s : spaces) {
        current_.insert(s.spaceId);
        if (s.isOrigin && !home_) home_ = s.spaceId;
    }
    if (listShown_) return;  // the picker keeps the member's choice
    clearBody();
    listShown_ = true;
    auto alive = lifetime_.token();
    SharingSpacePickerRequest request{
        .initial = selection_.value_or(current_),
        .emptyText = "No spaces available.",
        .onChanged = [this, alive](std::set<std::string> ids) {
            if (alive) select(std::move(ids));
        }};
    auto build = platform::read(container_, sharingSpacePickerProvider);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(420);
    if (Gtk::Widget* picker = build ? build(container_, std::move(request)) : nullptr) scroller->add(*picker);
    body_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
    save_->setEnabled(true);
}

void ManageSharingSheet::select(std::set<std::string> ids) { selection_ = std::move(ids); }

void ManageSharingSheet::tell(const std::string& message, const std::string& colorRole) {
    // The sheet stands in the window's overlay, above the page's messenger.
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = message;
    options.duration = kSharingSnackBar;
    options.colorRole = colorRole;
    host->showSnackbar(std::move(options));
}

platform::Future<void> ManageSharingSheet::save() {
    if (saving_ || !listShown_) co_return;
    const std::set<std::string> selected = selection_.value_or(current_);
    std::vector<std::string> toAdd;
    std::vector<std::string> toRemove;
    for (const std::string& id : selected)
        if (!current_.count(id)) toAdd.push_back(id);
    for (const std::string& id : current_)
        if (!selected.count(id) && id != home_) toRemove.push_back(id);
    if (toAdd.empty() && toRemove.empty()) {
        if (close_) close_();
        co_return;
    }
    auto alive = lifetime_.token();
    // The sheet may close while this waits: only locals are used until then.
    platform::ProviderContainer& container = container_;
    const std::string caseId = caseId_;
    saving_ = true;
    save_->setLoading(true);
    auto posts = platform::read(container, postableRepositoryProvider);
    bool failed = false;
    try {
        if (!toAdd.empty()) {
            auto sharing = posts->shareToSpaces(caseId, toAdd);
            auto shared = co_await std::move(sharing);
            (void)shared;
        }
        for (const std::string& id : toRemove) {
            auto removing = posts->unshareFromSpace(caseId, id);
            co_await std::move(removing);
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (!alive) co_return;
        saving_ = false;
        save_->setLoading(false);
        tell(kSharingFailedText, "danger");
        co_return;
    }
    container.invalidate(sharedToSpacesProvider(caseId).def());
    std::vector<std::optional<std::string>> feeds(toAdd.begin(), toAdd.end());
    feeds.insert(feeds.end(), toRemove.begin(), toRemove.end());
    invalidateSpaceFeeds(invalidatorOf(container), feeds);
    if (!alive) co_return;
    tell(kSharingUpdatedText, "success");
    if (close_) close_();
}

}  // namespace quorvane

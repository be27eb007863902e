#include "app/views/spaces/share/space_feedback.h"
#include "app/views/spaces/subspaces/create_subspace_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/space/space_repository.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pickers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

const platform::CivilDate kSubspaceFirstDay(2020, 1, 1);
const platform::CivilDate kSubspaceLastDay(2035, 1, 1);

Gtk::Label* subspaceLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

void setDateFieldValue(Gtk::Button& field, const std::string& label, const std::optional<platform::CivilDate>& day) {
    if (Gtk::Widget* old = field.get_child()) platform::discardChild(field, *old);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*subspaceLabel(label, "dim-label"), Gtk::PACK_SHRINK);
    const std::string value = day ? day->toString() : std::string("Pick a date");
    texts->pack_start(*subspaceLabel(value), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(18);
    row->pack_end(*icon, Gtk::PACK_SHRINK);
    field.add(*row);
    a11y::merge(field, label + " " + value);
    field.show_all();
}

platform::CivilDate subspaceToday() { return platform::Clock::system().now().toLocal().date(); }

}  // namespace

CreateSubspaceDialog::CreateSubspaceDialog(platform::ProviderContainer& container, SpaceModel parent,
                                           std::shared_ptr<platform::DialogHandle<SpaceModel>> handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), parent_(std::move(parent)), handle_(handle) {
    set_name("create-subspace-dialog");
    set_size_request(480, -1);
    // Kept while the dialog is open, so a failure's reason is still there to read.
    platform::ProviderBinding::watch(*this, container_, spacesMutationsProvider, [](const auto&) {});
    if (parent_.allowedSubspaceKinds.size() == 1) kind_ = parent_.allowedSubspaceKinds.front();

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(560);
    auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    fields->set_margin_start(4);
    fields->set_margin_end(4);

    fields->pack_start(*subspaceLabel("Name *"), Gtk::PACK_SHRINK);
    name_ = Gtk::make_managed<Gtk::Entry>();
    name_->set_name("subspace-name");
    name_->set_placeholder_text("e.g. Endodontics, Spring 2026");
    a11y::setName(*name_, "Name *");
    fields->pack_start(*name_, Gtk::PACK_SHRINK);
    nameError_ = subspaceLabel("", "error");
    nameError_->set_name("subspace-name-error");
    nameError_->set_no_show_all(true);
    fields->pack_start(*nameError_, Gtk::PACK_SHRINK);

    fields->pack_start(*subspaceLabel("Description"), Gtk::PACK_SHRINK);
    description_ = Gtk::make_managed<Gtk::TextView>();
    description_->set_name("subspace-description");
    a11y::setName(*description_, "Description");
    fields->pack_start(*spaceTextArea(*description_, "Optional", 56), Gtk::PACK_SHRINK);

    fields->pack_start(*subspaceLabel("Kind *"), Gtk::PACK_SHRINK);
    kindSelector_ = Gtk::make_managed<Gtk::ComboBoxText>();
    kindSelector_->set_name("subspace-kind");
    a11y::setName(*kindSelector_, "Kind *");
    for (SubspaceKind k : parent_.allowedSubspaceKinds) {
        kindSelector_->append(std::string(k.wire()), std::string(k.label()));
    }
    if (kind_) kindSelector_->set_active_id(std::string(kind_->wire()));
    kindSelector_->signal_changed().connect([this] {
        if (settingKind_) return;
        selectKind(SubspaceKind::fromString(std::string(kindSelector_->get_active_id())));
    });
    fields->pack_start(*kindSelector_, Gtk::PACK_SHRINK);
    kindError_ = subspaceLabel("", "error");
    kindError_->set_name("subspace-kind-error");
    kindError_->set_no_show_all(true);
    fields->pack_start(*kindError_, Gtk::PACK_SHRINK);

    auto* hideRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    hideRow->set_margin_top(8);
    auto* hideTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    hideTexts->pack_start(*subspaceLabel("Hide from Discover"), Gtk::PACK_SHRINK);
    hideSubtitle_ = subspaceLabel("", "dim-label");
    // Its natural width bounds the scroller's natural height: two lines fit.
    hideSubtitle_->set_max_width_chars(44);
    hideTexts->pack_start(*hideSubtitle_, Gtk::PACK_SHRINK);
    hideRow->pack_start(*hideTexts, Gtk::PACK_EXPAND_WIDGET);
    hideSwitch_ = Gtk::make_managed<Gtk::Switch>();
    hideSwitch_->set_name("subspace-hide-switch");
    hideSwitch_->set_valign(Gtk::ALIGN_CENTER);
    hideSwitch_->set_active(hidden_);
    a11y::setName(*hideSwitch_, "Hide from Discover");
    hideSwitch_->property_active().signal_changed().connect([this] {
        hidden_ = hideSwitch_->get_active();
        refresh();
    });
    hideRow->pack_end(*hideSwitch_, Gtk::PACK_SHRINK);
    fields->pack_start(*hideRow, Gtk::PACK_SHRINK);

    auto* term = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    term->set_name("subspace-course-term");
    term->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>Course term</b>");
    heading->set_xalign(0);
    term->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* dates = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    dates->set_homogeneous(true);
    startField_ = Gtk::make_managed<Gtk::Button>();
    startField_->set_name("subspace-start-date");
    startField_->signal_clicked().connect([this] { (void)pickStart(); });
    endField_ = Gtk::make_managed<Gtk::Button>();
    endField_->set_name("subspace-end-date");
    endField_->signal_clicked().connect([this] { (void)pickEnd(); });
    dates->pack_start(*startField_, Gtk::PACK_EXPAND_WIDGET);
    dates->pack_start(*endField_, Gtk::PACK_EXPAND_WIDGET);
    term->pack_start(*dates, Gtk::PACK_SHRINK);
    term->set_no_show_all(true);
    courseTerm_ = term;
    fields->pack_start(*term, Gtk::PACK_SHRINK);

    scroller->add(*fields);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("subspace-cancel");
    cancel_->set_relief(Gtk::RELIEF_NONE);
    cancel_->signal_clicked().connect([this] {
        if (auto h = handle_.lock()) h->dismiss();
    });
    create_ = Gtk::make_managed<Gtk::Button>("Create");
    create_->set_name("subspace-create");
    styleSpaceButton(*create_, "filled");
    create_->signal_clicked().connect([this] { (void)submit(); });
    actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
    actions->pack_start(*create_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    show_all();
    refresh();
}

CreateSubspaceDialog::~CreateSubspaceDialog() { lifetime_.end(); }

void CreateSubspaceDialog::selectKind(std::optional<SubspaceKind> kind) {
    kind_ = kind;
    if (kind_ != SubspaceKind::course) {
        start_.reset();
        end_.reset();
    }
    settingKind_ = true;
    kindSelector_->set_active_id(kind_ ? std::string(kind_->wire()) : std::string());
    settingKind_ = false;
    kindError_->hide();
    refresh();
}

void CreateSubspaceDialog::setStartDate(std::optional<platform::CivilDate> day) {
    start_ = day;
    refresh();
}

void CreateSubspaceDialog::setEndDate(std::optional<platform::CivilDate> day) {
    end_ = day;
    refresh();
}

platform::Future<void> CreateSubspaceDialog::pickStart() {
    auto alive = lifetime_.token();
    platform::DatePickerOptions options;
    options.initialDate = start_.value_or(subspaceToday());
    options.firstDate = kSubspaceFirstDay;
    options.lastDate = kSubspaceLastDay;
    options.helpText = "Starts at";
    auto picking = platform::showDatePicker(*this, options);
    auto day = co_await std::move(picking);
    if (!day || !alive) co_return;
    setStartDate(*day);
}

platform::Future<void> CreateSubspaceDialog::pickEnd() {
    auto alive = lifetime_.token();
    platform::DatePickerOptions options;
    // The picker brings an opening day past its last day back inside.
    options.initialDate = end_ ? *end_ : (start_ ? start_->addDays(90) : subspaceToday().addDays(90));
    options.firstDate = start_.value_or(kSubspaceFirstDay);
    options.lastDate = kSubspaceLastDay;
    options.helpText = "Ends at";
    auto picking = platform::showDatePicker(*this, options);
    auto day = co_await std::move(picking);
    if (!day || !alive) co_return;
    setEndDate(*day);
}

std::optional<std::string> CreateSubspaceDialog::validateDates() const {
    if (kind_ != SubspaceKind::course) return std::nullopt;
    if (!start_ || !end_) return std::string("Both start and end dates are required for a course.");
    if (!(*start_ < *end_)) return std::string("End date must be after start date.");
    return std::nullopt;
}

void CreateSubspaceDialog::refresh() {
    hideSubtitle_->set_text(hidden_ ? "It will not be listed in Discover. People reach it from this space or an invite."
                                    : "It will be listed in Discover.");
    revealSpaceSection(*courseTerm_, kind_ == SubspaceKind::course);
    setDateFieldValue(*startField_, "Starts at *", start_);
    setDateFieldValue(*endField_, "Ends at *", end_);
    cancel_->set_sensitive(!submitting_);
    create_->set_sensitive(!submitting_);
    if (Gtk::Widget* old = create_->get_child()) platform::discardChild(*create_, *old);
    if (submitting_) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(16, 16);
        ring->start();
        create_->add(*ring);
        a11y::merge(*create_, "Creating");
    } else {
        create_->add(*Gtk::make_managed<Gtk::Label>("Create"));
        a11y::merge(*create_, "Create");
    }
    create_->show_all();
}

void CreateSubspaceDialog::failed(const std::string& message) {
    showSpaceSnackbar(*this, message, "danger");
    submitting_ = false;
    refresh();
}

platform::Future<void> CreateSubspaceDialog::submit() {
    if (submitting_) co_return;
    const std::string name = trimSpaceText(name_->get_text());
    bool ok = true;
    nameError_->set_text(name.empty() ? "Name is required" : "");
    nameError_->set_visible(name.empty());
    if (name.empty()) ok = false;
    kindError_->set_text(kind_ ? "" : "Pick a kind");
    kindError_->set_visible(!kind_);
    if (!kind_) ok = false;
    if (!ok) co_return;
    if (auto dates = validateDates()) {
        showSpaceSnackbar(*this, *dates, "danger");
        co_return;
    }
    submitting_ = true;
    refresh();
    SubspaceDraft draft;
    draft.parentSpaceId = parent_.id;
    draft.name = name;
    const std::string description = trimSpaceText(description_->get_buffer()->get_text());
    if (!description.empty()) draft.description = description;
    draft.kind = *kind_;
    draft.isPrivate = hidden_;
    if (*kind_ == SubspaceKind::course) {
        draft.startsAt = platform::DateTime::local(start_->year(), start_->month(), start_->day());
        draft.endsAt = platform::DateTime::local(end_->year(), end_->month(), end_->day());
    }
    auto alive = lifetime_.token();
    auto mutations = platform::notifier(container_, spacesMutationsProvider);
    std::optional<SpaceModel> created;
    std::exception_ptr thrown;
    try {
        auto creating = mutations->createSubspace(std::move(draft));
        created = co_await std::move(creating);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        logUiError(thrown, "CreateSubspace.submit");
        if (!alive) co_return;
        failed(userMessageFor(thrown, kCreateSubspaceFailed));
        co_return;
    }
    if (!alive) co_return;
    if (!created) {
        const auto state = platform::read(container_, spacesMutationsProvider);
        failed(state.hasError() ? userMessageFor(state.error(), kCreateSubspaceFailed)
                                : std::string(kCreateSubspaceFailed));
        co_return;
    }
    // The snackbar goes to the page's host, which outlives the dialog.
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (host == nullptr) host = platform::SnackbarHost::root();
    const std::string message = "Created subspace \"" + created->name + "\"";
    if (auto h = handle_.lock()) h->close(*created);
    if (host != nullptr) {
        platform::SnackbarOptions options;
        options.message = message;
        host->showSnackbar(std::move(options));
    }
}

platform::Future<std::optional<SpaceModel>> CreateSubspaceDialog::show(Gtk::Widget& context,
                                                                      platform::ProviderContainer& container,
                                                                      SpaceModel parent) {
    platform::DialogOptions options;
    options.title = "Create subspace under " + parent.name;
    return platform::showDialog<SpaceModel>(
        context,
        [&container, parent](std::shared_ptr<platform::DialogHandle<SpaceModel>> handle) -> Gtk::Widget* {
            return Gtk::make_managed<CreateSubspaceDialog>(container, parent, handle);
        },
        options);
}

}  // namespace quorvane

#include "app/views/spaces/polls/create_poll_sheet.h"

#include <gdkmm/pixbufloader.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <set>

#include "app/providers/spaces/space_permission_providers.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/space_poll/space_poll_repository.h"
#include "app/services/import/pick_single_image.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/base/ascii.h"
#include "platform/image/image_jobs.h"
#include "platform/state/async_value.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pickers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr int kPollImageSide = 1600;
constexpr int kPollImageQuality = 85;
constexpr auto kCloseMargin = std::chrono::seconds(120);

Gtk::Label* pollSheetLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

// Lower-cased for comparing option texts.
std::string pollFolded(const std::string& text) {
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = folded ? folded : "";
    g_free(folded);
    return out;
}

Glib::RefPtr<Gdk::Pixbuf> pollThumbnail(const std::vector<std::uint8_t>& bytes, int side) {
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(bytes.data(), bytes.size());
        loader->close();
        auto pixbuf = loader->get_pixbuf();
        if (!pixbuf) return {};
        return pixbuf->scale_simple(side, side, Gdk::INTERP_BILINEAR);
    } catch (const Glib::Error&) {
        return {};
    }
}

}  // namespace

bool CreatePollSheet::Draft::isFilled() const {
    return !platform::asciiTrim(entry->get_text().raw()).empty() || imageBytes.has_value();
}

CreatePollSheet::CreatePollSheet(platform::ProviderContainer& container, std::string spaceId, PickImage pickImage,
                                 std::shared_ptr<platform::DialogHandle<bool>> handle, const platform::Clock* clock)
    : Glib::ObjectBase("QuorvaneCreatePollSheet"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container),
      spaceId_(std::move(spaceId)), pickImage_(std::move(pickImage)), handle_(handle), clock_(clock),
      pollId_(newUuidText()) {
    set_name("create-poll-sheet");
    set_border_width(16);
    set_size_request(480, -1);
    auto* dragHandle = Gtk::make_managed<BottomSheetDragIndicator>();
    dragHandle->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*dragHandle, Gtk::PACK_SHRINK);
    auto* title = pollSheetLabel("New poll", "text-title-large");
    title->set_name("poll-sheet-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*pollSheetLabel("Members of this space can vote.", "dim-label"), Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(520);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    scroller->add(*content);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    // The question: up to three lines, then it scrolls.
    content->pack_start(*pollSheetLabel("Question"), Gtk::PACK_SHRINK);
    auto* questionScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    questionScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    questionScroll->set_shadow_type(Gtk::SHADOW_IN);
    questionScroll->set_propagate_natural_height(true);
    questionScroll->set_max_content_height(66);
    question_ = Gtk::make_managed<Gtk::TextView>();
    question_->set_name("poll-question");
    question_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    question_->set_accepts_tab(false);
    question_->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES);
    question_->set_left_margin(6);
    question_->set_top_margin(4);
    question_->set_bottom_margin(4);
    question_->set_tooltip_text("Which logo should we go with?");
    a11y::setName(*question_, "Question");
    a11y::setDescription(*question_, "Which logo should we go with?");
    questionScroll->add(*question_);
    content->pack_start(*questionScroll, Gtk::PACK_SHRINK);
    counter_ = pollSheetLabel("0/300", "dim-label");
    counter_->set_name("poll-question-counter");
    counter_->set_halign(Gtk::ALIGN_END);
    content->pack_start(*counter_, Gtk::PACK_SHRINK);
    question_->get_buffer()->signal_changed().connect([this] {
        auto buffer = question_->get_buffer();
        if (buffer->get_char_count() > kMaxQuestion) {
            buffer->erase(buffer->get_iter_at_offset(kMaxQuestion), buffer->end());
            return;
        }
        counter_->set_text(std::to_string(buffer->get_char_count()) + "/" + std::to_string(kMaxQuestion));
        refresh();
    });

    content->pack_start(*pollSheetLabel("Options", "heading"), Gtk::PACK_SHRINK);
    optionsBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    content->pack_start(*optionsBox_, Gtk::PACK_SHRINK);
    addOption_ = Gtk::make_managed<Gtk::Button>();
    addOption_->set_name("poll-add-option");
    addOption_->set_relief(Gtk::RELIEF_NONE);
    addOption_->set_halign(Gtk::ALIGN_START);
    {
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* plus = Gtk::make_managed<Gtk::Image>();
        plus->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
        inner->pack_start(*plus, Gtk::PACK_SHRINK);
        inner->pack_start(*Gtk::make_managed<Gtk::Label>("Add option"), Gtk::PACK_SHRINK);
        addOption_->add(*inner);
        a11y::setName(*addOption_, "Add option");
    }
    addOption_->signal_clicked().connect([this] { addOption(); });
    content->pack_start(*addOption_, Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto switchRow = [content](const char* titleText, const char* key, Gtk::Switch*& toggle, Gtk::Label*& subtitle) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*pollSheetLabel(titleText), Gtk::PACK_SHRINK);
        subtitle = pollSheetLabel("", "dim-label");
        texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        toggle = Gtk::make_managed<Gtk::Switch>();
        toggle->set_name(key);
        toggle->set_valign(Gtk::ALIGN_CENTER);
        a11y::setName(*toggle, titleText);
        row->pack_start(*toggle, Gtk::PACK_SHRINK);
        content->pack_start(*row, Gtk::PACK_SHRINK);
        return row;
    };
    switchRow("Allow multiple answers", "poll-multiple", multiple_, multipleSubtitle_);
    multiple_->property_active().signal_changed().connect([this] {
        allowsMultiple_ = multiple_->get_active();
        refresh();
    });
    anonymousRow_ = switchRow("Anonymous voting", "poll-anonymous", anonymous_, anonymousSubtitle_);
    anonymousRow_->set_no_show_all(true);
    anonymous_->property_active().signal_changed().connect([this] {
        isAnonymous_ = anonymous_->get_active();
        refresh();
    });

    content->pack_start(*pollSheetLabel("Show results", "heading"), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    for (PollResultsVisibility v : kPollResultsVisibilities) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(std::string(labelOf(v)));
        chip->set_name("poll-visibility-" + std::string(wireOf(v)));
        chip->get_style_context()->add_class("chip");
        chip->signal_toggled().connect([this, v] {
            if (settingChips_) return;
            chooseVisibility(v);
        });
        chips_.push_back(chip);
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    content->pack_start(*chips, Gtk::PACK_SHRINK);

    auto* closeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* closeTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    closeTexts->pack_start(*pollSheetLabel("Close date"), Gtk::PACK_SHRINK);
    closeText_ = pollSheetLabel("Stays open until you close it", "dim-label");
    closeText_->set_name("poll-close-text");
    closeTexts->pack_start(*closeText_, Gtk::PACK_SHRINK);
    closeRow->pack_start(*closeTexts, Gtk::PACK_EXPAND_WIDGET);
    clearClose_ = Gtk::make_managed<Gtk::Button>("Clear");
    clearClose_->set_name("poll-close-clear");
    clearClose_->set_relief(Gtk::RELIEF_NONE);
    clearClose_->set_no_show_all(true);
    clearClose_->signal_clicked().connect([this] { clearCloseTime(); });
    closeRow->pack_start(*clearClose_, Gtk::PACK_SHRINK);
    setClose_ = Gtk::make_managed<Gtk::Button>("Set date");
    setClose_->set_name("poll-close-date");
    setClose_->signal_clicked().connect([this] { pickCloseDate().ignore(); });
    closeRow->pack_start(*setClose_, Gtk::PACK_SHRINK);
    content->pack_start(*closeRow, Gtk::PACK_SHRINK);

    auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    notice->get_style_context()->add_class("poll-notice");
    auto* shield = Gtk::make_managed<Gtk::Image>();
    shield->set_from_icon_name("security-high-symbolic", Gtk::ICON_SIZE_BUTTON);
    notice->pack_start(*shield, Gtk::PACK_SHRINK);
    notice->pack_start(*pollSheetLabel("Only members of this space see this poll. Do not include patient information "
                                       "or clinical photos."),
                       Gtk::PACK_EXPAND_WIDGET);
    content->pack_start(*notice, Gtk::PACK_SHRINK);

    errorLabel_ = pollSheetLabel("", "error");
    errorLabel_->set_name("poll-error");
    errorLabel_->set_no_show_all(true);
    a11y::setLiveRegion(*errorLabel_);
    content->pack_start(*errorLabel_, Gtk::PACK_SHRINK);

    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    statusLabel_ = pollSheetLabel("", "dim-label");
    statusLabel_->set_name("poll-status");
    a11y::setLiveRegion(*statusLabel_);
    bottom->pack_start(*statusLabel_, Gtk::PACK_EXPAND_WIDGET);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("poll-cancel");
    cancel_->signal_clicked().connect([this] {
        if (submitting_) return;
        if (auto h = handle_.lock()) h->close(false);
    });
    bottom->pack_start(*cancel_, Gtk::PACK_SHRINK);
    post_ = Gtk::make_managed<Gtk::Button>();
    post_->set_name("poll-submit");
    post_->get_style_context()->add_class("suggested-action");
    a11y::setName(*post_, "Post poll");
    post_->signal_clicked().connect([this] { submit().ignore(); });
    bottom->pack_start(*post_, Gtk::PACK_SHRINK);
    pack_start(*bottom, Gtk::PACK_SHRINK);

    addOption();
    addOption();
    // The anonymous row only once the space's rights say so.
    platform::ProviderBinding::watch(*this, container_, canManageSpaceProvider(spaceId_),
                                     [this](const platform::AsyncValue<bool>& v) {
                                         canManage_ = !v.isLoading() && !v.hasError() && v.value().value_or(false);
                                         if (!canManage_ && isAnonymous_) anonymous_->set_active(false);
                                         refresh();
                                     });
    show_all();
    refresh();
}

CreatePollSheet::~CreatePollSheet() { lifetime_.end(); }

platform::DateTime CreatePollSheet::now() const { return (clock_ ? *clock_ : platform::Clock::system()).now(); }

std::string CreatePollSheet::questionText() const { return question_->get_buffer()->get_text().raw(); }

void CreatePollSheet::buildRow(Draft& d) {
    d.row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    d.row->set_name("poll-option-row-" + d.id);
    d.imageButton = Gtk::make_managed<Gtk::Button>();
    d.imageButton->set_size_request(56, 56);
    d.imageButton->signal_clicked().connect([this, id = d.id] {
        for (std::size_t i = 0; i < drafts_.size(); ++i) {
            if (drafts_[i]->id != id || submitting_) continue;
            if (drafts_[i]->imageBytes) removeImage(i);
            else attachImage(i).ignore();
            return;
        }
    });
    d.row->pack_start(*d.imageButton, Gtk::PACK_SHRINK);
    d.entry = Gtk::make_managed<Gtk::Entry>();
    d.entry->set_max_length(kMaxOptionText);
    d.entry->set_activates_default(false);
    d.entry->signal_changed().connect([this] { refresh(); });
    d.row->pack_start(*d.entry, Gtk::PACK_EXPAND_WIDGET);
    d.removeButton = Gtk::make_managed<Gtk::Button>();
    d.removeButton->set_relief(Gtk::RELIEF_NONE);
    auto* x = Gtk::make_managed<Gtk::Image>();
    x->set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    d.removeButton->add(*x);
    d.removeButton->set_no_show_all(true);
    x->show();
    d.removeButton->signal_clicked().connect([this, id = d.id] {
        for (std::size_t i = 0; i < drafts_.size(); ++i)
            if (drafts_[i]->id == id) return removeOption(i);
    });
    d.row->pack_start(*d.removeButton, Gtk::PACK_SHRINK);
    d.row->show_all();
}

void CreatePollSheet::addOption() {
    if (drafts_.size() >= kMaxOptions) return;
    auto d = std::make_unique<Draft>();
    d->id = newUuidText();
    buildRow(*d);
    optionsBox_->pack_start(*d->row, Gtk::PACK_SHRINK);
    Gtk::Entry* entry = d->entry;
    drafts_.push_back(std::move(d));
    refresh();
    // The new option is what the member types next.
    if (addOption_->has_focus()) entry->grab_focus();
}

void CreatePollSheet::removeOption(std::size_t index) {
    if (drafts_.size() <= kMinOptions || index >= drafts_.size() || submitting_) return;
    // The removed row held the focus: it goes to the option before it.
    const bool focused = drafts_[index]->removeButton->has_focus();
    delete drafts_[index]->row;
    drafts_.erase(drafts_.begin() + static_cast<std::ptrdiff_t>(index));
    refresh();
    if (focused) drafts_[index == 0 ? 0 : index - 1]->entry->grab_focus();
}

platform::Future<void> CreatePollSheet::attachImage(std::size_t index) {
    if (index >= drafts_.size() || !pickImage_) co_return;
    const std::string id = drafts_[index]->id;
    auto alive = lifetime_.token();
    auto picking = pickImage_(*this);
    auto picked = co_await std::move(picking);
    if (!picked || !alive) co_return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = picked->readBytes();
    } catch (const std::exception&) {
        co_return;
    }
    if (!alive) co_return;
    for (auto& d : drafts_) {
        if (d->id != id) continue;
        d->imageBytes = std::move(bytes);
        d->fileName = picked->name();
        d->mimeType = resolveUploadMimeType(picked->mimeType, picked->name());
    }
    refresh();
}

void CreatePollSheet::removeImage(std::size_t index) {
    if (index >= drafts_.size()) return;
    drafts_[index]->imageBytes.reset();
    drafts_[index]->fileName.reset();
    refresh();
}

void CreatePollSheet::chooseVisibility(PollResultsVisibility v) {
    visibility_ = v;
    refresh();
}

void CreatePollSheet::setCloseTime(platform::CivilDate day, std::optional<platform::TimeOfDay> time) {
    const platform::TimeOfDay at = time.value_or(platform::TimeOfDay{17, 0});
    closesAt_ = platform::DateTime::local(day.year(), day.month(), day.day(), at.hour, at.minute);
    error_ = closesAt_->difference(now()) > kCloseMargin ? std::nullopt : std::optional<std::string>(kFutureCloseTime);
    refresh();
}

void CreatePollSheet::clearCloseTime() {
    closesAt_.reset();
    if (error_ == kFutureCloseTime) error_.reset();
    refresh();
}

platform::Future<void> CreatePollSheet::pickCloseDate() {
    if (submitting_) co_return;
    const platform::DateTime current = now().toLocal();
    const platform::DateTime start = closesAt_ ? closesAt_->toLocal() : current.add(std::chrono::seconds(259200));
    auto alive = lifetime_.token();
    platform::DatePickerOptions dateOptions;
    dateOptions.initialDate = start.date();
    dateOptions.firstDate = current.date();
    dateOptions.lastDate = current.add(std::chrono::seconds(31536000)).date();
    dateOptions.helpText = "Poll closes on";
    auto picking = platform::showDatePicker(*this, dateOptions);
    auto day = co_await std::move(picking);
    if (!day || !alive) co_return;
    platform::TimePickerOptions timeOptions;
    timeOptions.initialTime = platform::TimeOfDay::of(start);
    timeOptions.helpText = "At";
    auto timing = platform::showTimePicker(*this, timeOptions);
    auto time = co_await std::move(timing);
    if (!alive) co_return;
    setCloseTime(*day, time);
}

std::optional<std::string> CreatePollSheet::blocker() const {
    if (platform::asciiTrim(questionText()).empty()) return std::string("Add a question");
    std::size_t filled = 0;
    for (const auto& d : drafts_) filled += d->isFilled() ? 1 : 0;
    if (filled < kMinOptions) return std::string("Add at least two options");
    if (filled < drafts_.size()) return std::string("Fill in or remove empty options");
    std::set<std::string> texts;
    for (const auto& d : drafts_) {
        if (d->imageBytes) continue;
        if (!texts.insert(pollFolded(platform::asciiTrim(d->entry->get_text().raw()))).second)
            return std::string("Options must be different");
    }
    return std::nullopt;
}

void CreatePollSheet::refreshRows() {
    for (std::size_t i = 0; i < drafts_.size(); ++i) {
        Draft& d = *drafts_[i];
        const std::string n = std::to_string(i + 1);
        optionsBox_->reorder_child(*d.row, static_cast<int>(i));
        d.imageButton->set_name("poll-option-image-" + std::to_string(i));
        if (auto* old = d.imageButton->get_child()) delete old;
        auto* image = Gtk::make_managed<Gtk::Image>();
        Glib::RefPtr<Gdk::Pixbuf> thumb = d.imageBytes ? pollThumbnail(*d.imageBytes, 48) : Glib::RefPtr<Gdk::Pixbuf>();
        if (thumb) image->set(thumb);
        else image->set_from_icon_name(d.imageBytes ? "image-x-generic-symbolic" : "insert-image-symbolic",
                                       Gtk::ICON_SIZE_LARGE_TOOLBAR);
        d.imageButton->add(*image);
        image->show();
        a11y::setName(*d.imageButton, (d.imageBytes ? "Remove image from option " : "Add image to option ") + n);
        d.imageButton->set_tooltip_text(d.imageBytes ? "Remove image" : "Add image");
        d.imageButton->set_sensitive(!submitting_);
        d.entry->set_name("poll-option-" + std::to_string(i));
        d.entry->set_placeholder_text(d.imageBytes ? "Caption (optional)" : "Option " + n);
        a11y::setName(*d.entry, "Option " + n);
        d.entry->set_sensitive(!submitting_);
        d.removeButton->set_tooltip_text("Remove option " + n);
        a11y::setName(*d.removeButton, "Remove option " + n);
        d.removeButton->set_visible(drafts_.size() > kMinOptions);
        d.removeButton->set_sensitive(!submitting_);
    }
}

void CreatePollSheet::refresh() {
    if (!post_) return;
    refreshRows();
    addOption_->set_visible(drafts_.size() < kMaxOptions);
    addOption_->set_sensitive(!submitting_);
    multipleSubtitle_->set_text(allowsMultiple_ ? "Voters can pick more than one" : "Voters pick one");
    multiple_->set_sensitive(!submitting_);
    anonymousRow_->set_visible(canManage_);
    if (canManage_) anonymousRow_->show_all();
    anonymousSubtitle_->set_text(isAnonymous_ ? "Nobody, including admins, sees who voted for what"
                                              : "Members see who voted for each option");
    anonymous_->set_sensitive(!submitting_);
    settingChips_ = true;
    std::size_t k = 0;
    for (PollResultsVisibility v : kPollResultsVisibilities) {
        chips_[k]->set_active(v == visibility_);
        a11y::setSelection(*chips_[k], true, v == visibility_);
        ++k;
    }
    settingChips_ = false;
    if (closesAt_) {
        const platform::DateTime local = closesAt_->toLocal();
        closeText_->set_text("Closes " + platform::formatDateSkeleton(local, "EEEMMMd") + " at " +
                             platform::formatTimeOfDay(local));
    } else {
        closeText_->set_text("Stays open until you close it");
    }
    clearClose_->set_visible(closesAt_.has_value());
    clearClose_->set_sensitive(!submitting_);
    setClose_->set_label(closesAt_ ? "Change" : "Set date");
    setClose_->set_sensitive(!submitting_);
    errorLabel_->set_text(error_.value_or(""));
    errorLabel_->set_visible(error_.has_value());
    const auto blocked = blocker();
    statusLabel_->set_text(submitting_ && status_ ? *status_ : (!submitting_ && blocked ? *blocked : ""));
    cancel_->set_sensitive(!submitting_);
    if (auto* old = post_->get_child()) delete old;
    if (submitting_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        post_->add(*spinner);
    } else {
        post_->add(*Gtk::make_managed<Gtk::Label>("Post poll"));
    }
    post_->get_child()->show();
    post_->set_sensitive(!blocked && !submitting_);
}

platform::Future<void> CreatePollSheet::submit() {
    if (blocker() || submitting_) co_return;
    if (closesAt_ && !(closesAt_->difference(now()) > kCloseMargin)) {
        error_ = kFutureCloseTime;
        refresh();
        co_return;
    }
    submitting_ = true;
    error_.reset();
    refresh();
    auto alive = lifetime_.token();
    // Taken now: the feeds are invalidated even when the sheet has gone.
    platform::ProviderContainer* container = &container_;
    auto gallery = platform::read(*container, galleryRepositoryProvider);
    auto polls = platform::read(*container, spacePollRepositoryProvider);
    const std::string pollId = pollId_;
    const std::string spaceId = spaceId_;
    const std::string question = questionText();
    const bool allowsMultiple = allowsMultiple_;
    const bool anonymous = isAnonymous_ && canManage_;
    const PollResultsVisibility visibility = visibility_;
    const std::optional<platform::DateTime> closesAt = closesAt_;
    struct Picked {
        std::string id;
        std::string text;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::optional<std::string> mimeType;
        std::optional<std::string> fileName;
    };
    std::vector<Picked> options;
    for (const auto& d : drafts_)
        options.push_back({d->id, d->entry->get_text().raw(), d->imageBytes, d->mimeType, d->fileName});
    std::size_t pictures = 0;
    for (const auto& o : options) pictures += o.bytes ? 1 : 0;

    std::optional<std::string> failure;
    try {
        std::vector<std::optional<std::string>> photoIds(options.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!options[i].bytes) continue;
            ++k;
            if (alive) {
                status_ = pictures == 1 ? std::string("Uploading image")
                                        : "Uploading image " + std::to_string(k) + " of " + std::to_string(pictures);
                refresh();
            }
            const std::string mime = options[i].mimeType.value_or("image/jpeg");
            PhotoModel photo;
            photo.id = newUuidText();
            photo.createdAt = now().toUtc();
            photo.body = options[i].bytes;
            photo.parentId = pollId;
            photo.name = neutralPhotoName(mime, static_cast<int>(k));
            photo.mimeType = mime;
            photo.isPrimary = false;
            photo.displayOrder = static_cast<std::int64_t>(i);
            photo.localOriginalName = options[i].fileName;
            auto uploading = gallery->uploadPhoto(std::move(photo), std::string("poll_option"));
            auto stored = co_await std::move(uploading);
            if (!stored) throw SpacePollException(SpacePollException::kImageNotUploaded);
            photoIds[i] = stored->id;
        }
        if (alive) {
            status_ = "Posting poll";
            refresh();
        }
        std::vector<NewPollOption> created;
        for (std::size_t i = 0; i < options.size(); ++i) {
            const std::string trimmed = platform::asciiTrim(options[i].text);
            created.push_back({options[i].id, trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed),
                               photoIds[i]});
        }
        auto creating = polls->createPoll(spaceId, pollId, question, std::move(created), allowsMultiple, visibility,
                                          anonymous, closesAt);
        (void)co_await std::move(creating);
        invalidateSpaceFeeds(invalidatorOf(*container), {spaceId});
        if (!alive) co_return;
        submitting_ = false;
        status_.reset();
        if (auto h = handle_.lock()) {
            h->close(true);
            co_return;
        }
        refresh();
        co_return;
    } catch (const SpacePollException& e) {
        failure = e.message;
    } catch (...) {
        failure = kPostFailed;
    }
    if (!alive) co_return;
    error_ = failure;
    submitting_ = false;
    status_.reset();
    refresh();
}

platform::Future<std::optional<PickedFile>> pickPollImageFromGallery(Gtk::Widget& context) {
    auto picking = pickSingleImageFrom(context, ImagePickSource{ImagePickSourceKind::gallery, {}});
    auto picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = picked->readBytes();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    auto header = platform::image::readHeader(bytes);
    if (!header) co_return std::nullopt;
    // The widest the picture may be so that both sides fit the square.
    const double scale = std::min({1.0, static_cast<double>(kPollImageSide) / std::max(1, header->width),
                                   static_cast<double>(kPollImageSide) / std::max(1, header->height)});
    const int width = std::max(1, static_cast<int>(header->width * scale));
    auto encoding = platform::image::downscaleToJpegAsync(std::move(bytes), width, kPollImageQuality, true);
    auto encoded = co_await std::move(encoding);
    if (!encoded) co_return std::nullopt;
    std::string name = picked->name();
    if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
    co_return PickedFile::inMemory(name + ".jpg", std::move(*encoded), std::string("image/jpeg"));
}

platform::Future<bool> showCreatePollSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                           std::string spaceId, CreatePollSheet::PickImage pickImage) {
    auto shown = platform::showBottomSheet<bool>(
        context, [&container, spaceId, pickImage](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            return Gtk::make_managed<CreatePollSheet>(container, spaceId, pickImage, handle);
        });
    return shown.then([](std::optional<bool> posted) { return posted.value_or(false); });
}

}  // namespace quorvane

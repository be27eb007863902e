#include "app/views/shared/npi/npi_verification_card.h"

#include <gtkmm/stylecontext.h>

#include <cstdio>

#include "app/api/vexo_instance.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "app/config/root/root_providers.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/utils/digits_input_formatter.h"
#include "app/utils/validators/npi_validator.h"
#include "app/utils/unicode_text.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/text_input_formatting.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kInfoTooltip =
    "This information is retrieved directly from the\n"
    "NPPES National Provider Registry database\n"
    "maintained by CMS (Centers for Medicare & Medicaid Services)";

}  // namespace

std::string npiValidatedClock(platform::WallTime at) {
    const auto local = platform::DateTime::fromWallTime(at, false);
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", local.hour(), local.minute());
    return out;
}

NpiVerificationView::NpiVerificationView(Kind kind, Glib::RefPtr<Gtk::EntryBuffer> controller,
                                         ResultCallback onResult, std::shared_ptr<platform::Vexo> backend)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      kind_(kind),
      controller_(std::move(controller)),
      onResult_(std::move(onResult)),
      backend_(std::move(backend)),
      field_(controller_) {
    ensureNpiStyles();
    get_style_context()->add_class("npi-verification");
    if (kind_ == Kind::badge) get_style_context()->add_class("npi-compact");
    set_name(kind_ == Kind::card ? "npiVerificationCard" : "npiStatusBadge");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    icon_ = Gtk::make_managed<MIcon>("badge_outlined", 24);
    icon_->get_style_context()->add_class("npi-state-ink");
    header->pack_start(*icon_, Gtk::PACK_SHRINK);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    title_.set_xalign(0);
    title_.get_style_context()->add_class("npi-title");
    title_.get_style_context()->add_class("npi-state-ink");
    subtitle_.set_xalign(0);
    subtitle_.get_style_context()->add_class("npi-subtitle");
    titles->pack_start(title_, Gtk::PACK_SHRINK);
    titles->pack_start(subtitle_, Gtk::PACK_SHRINK);
    header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    nppes_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "edit_note",
                                                                .tooltip = "Update your information at NPPES",
                                                                .onPressed = lifetime_.guard([this] { openNppes(); })});
    nppes_->set_name("npiNppesButton");
    header->pack_start(*nppes_, Gtk::PACK_SHRINK);
    refresh_ = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "refresh", .tooltip = "Refresh", .onPressed = lifetime_.guard([this] { refresh(); })});
    refresh_->set_name("npiRefreshButton");
    header->pack_start(*refresh_, Gtk::PACK_SHRINK);
    auto* info = Gtk::make_managed<MIcon>("info_outline", 20);
    info->set_tooltip_text(kInfoTooltip);
    info->set_has_tooltip(true);
    a11y::setName(*info, "About this information");
    a11y::setDescription(*info, kInfoTooltip);
    header->pack_start(*info, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* fieldColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* fieldLabel = Gtk::make_managed<Gtk::Label>("NPI Number");
    fieldLabel->set_xalign(0);
    fieldColumn->pack_start(*fieldLabel, Gtk::PACK_SHRINK);
    auto* fieldRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    field_.set_name("npiNumberField");
    field_.set_placeholder_text("Enter 10-digit NPI");
    field_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    field_.set_max_length(10);
    attachInputFormatters(field_, {std::make_shared<DigitsInputFormatter>()});
    a11y::setName(field_, "NPI Number");
    fieldRow->pack_start(field_, Gtk::PACK_EXPAND_WIDGET);
    ring_.set_name("npiLoadingRing");
    ring_.set_size_request(18, 18);
    a11y::setName(ring_, "Checking the NPI registry");
    fieldRow->pack_start(ring_, Gtk::PACK_SHRINK);
    fieldColumn->pack_start(*fieldRow, Gtk::PACK_SHRINK);
    pack_start(*fieldColumn, Gtk::PACK_SHRINK);

    sourceChip_.set_name("npiSourceChip");
    sourceChip_.get_style_context()->add_class("npi-source-chip");
    sourceChip_.set_halign(Gtk::ALIGN_START);
    sourceChip_.pack_start(*Gtk::make_managed<MIcon>("source_outlined", 16), Gtk::PACK_SHRINK);
    sourceChip_.pack_start(*Gtk::make_managed<Gtk::Label>("Source: NPPES National Registry"), Gtk::PACK_SHRINK);
    a11y::merge(sourceChip_, "Source: NPPES National Registry");
    pack_start(sourceChip_, Gtk::PACK_SHRINK);

    warning_.set_name("npiWarningStrip");
    warning_.get_style_context()->add_class("npi-warning-strip");
    warning_.pack_start(*Gtk::make_managed<MIcon>("warning_amber_rounded", kind_ == Kind::badge ? 16 : 20),
                        Gtk::PACK_SHRINK);
    warningText_.set_xalign(0);
    warningText_.set_line_wrap(true);
    warning_.pack_start(warningText_, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(warning_);
    pack_start(warning_, Gtk::PACK_SHRINK);

    show_all();
    // The state decides these; a show_all of the page must not.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&subtitle_, nppes_, &ring_, &sourceChip_, &warning_})
        w->set_no_show_all(true);
    listening_ = controller_->property_text().signal_changed().connect(lifetime_.guard([this] { onChanged(); }));
    redraw();
    platform::EventLoop::current().addPostFrameCallback(lifetime_.guard([this] {
        if (!controller_->get_text().empty()) onChanged();
    }));
}

NpiVerificationView::~NpiVerificationView() {
    timer_.cancel();
    listening_.disconnect();
    lifetime_.end();
}

NPIValidationService& NpiVerificationView::service() {
    if (service_) return *service_;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    ApiConfig config = container ? platform::read(*container, apiConfigProvider) : apiConfig();
    std::shared_ptr<platform::Vexo> backend = backend_;
    if (kind_ == Kind::card && container) {
        std::shared_ptr<platform::Preferences> prefs = platform::read(*container, sharedPreferencesProvider);
        if (prefs)
            backend = NPIValidationService::backendVexoFor(
                platform::read(*container, vexoInstanceProvider(std::nullopt)), *prefs);
    }
    service_ = std::make_unique<NPIValidationService>(std::move(backend), config);
    return *service_;
}

void NpiVerificationView::onChanged() {
    const std::string text = text::trim(std::string(controller_->get_text()));
    timer_.cancel();
    if (text.empty()) {
        result_.reset();
        lastValidated_.clear();
        validatedAt_.reset();
        awaited_.reset();
        redraw();
        if (kind_ == Kind::badge && onResult_) onResult_(std::nullopt);
        return;
    }
    // A number validated before is checked again when an answer for another
    // one is awaited, since that answer will not apply.
    const bool awaitingOther = awaited_ && *awaited_ != NPIValidator::cleanNPI(text);
    if (NPIValidator::isValidFormat(text) && (text != lastValidated_ || awaitingOther)) {
        timer_ = platform::EventLoop::current().postDelayed(kValidationDelay,
                                                            lifetime_.guard([this, text] { validate(text).ignore(); }));
    }
    // The result stays; the warning strip follows the field.
    redraw();
}

void NpiVerificationView::refresh() { validate(std::string(controller_->get_text())).ignore(); }

platform::Future<void> NpiVerificationView::validate(std::string text) {
    auto alive = lifetime_.token();
    const std::string digits = NPIValidator::cleanNPI(text);
    if (digits.size() != 10) co_return;
    awaited_ = digits;
    result_ = NPIValidationResult::loading();
    redraw();
    auto checking = service().validateNPI(digits);
    std::optional<NPIValidationResult> answer;
    try {
        answer = co_await std::move(checking);
    } catch (const std::exception& e) {
        answer = NPIValidationResult::failure(std::string("Validation failed: ") + e.what(), digits);
    } catch (...) {
        answer = NPIValidationResult::failure("Validation failed: unknown error", digits);
    }
    if (!alive) co_return;
    answer->npi = digits;
    apply(std::move(*answer), text);
}

void NpiVerificationView::apply(NPIValidationResult answer, const std::string& text) {
    // A later validation, or another ten-digit number waiting for its own,
    // makes this answer stale.
    const std::string now = NPIValidator::cleanNPI(std::string(controller_->get_text()));
    if (answer.npi != awaited_ || (now.size() == 10 && now != *answer.npi)) return;
    awaited_.reset();
    const bool valid = answer.isValid;
    result_ = std::move(answer);
    lastValidated_ = text;
    if (valid) validatedAt_ = platform::EventLoop::current().wallNow();
    redraw();
    if (kind_ == Kind::badge && onResult_) onResult_(result_);
}

void NpiVerificationView::redraw() {
    const bool isVerified = verified();
    auto style = get_style_context();
    style->remove_class(isVerified ? "npi-warning" : "npi-verified");
    style->add_class(isVerified ? "npi-verified" : "npi-warning");
    icon_->setIcon(isVerified ? "verified" : "badge_outlined");
    title_.set_text(isVerified ? "NPI Registry - Verified Provider" : "NPI Registry");
    if (isVerified) {
        subtitle_.set_text("Current as of today at " +
                           npiValidatedClock(validatedAt_.value_or(platform::EventLoop::current().wallNow())));
    }
    subtitle_.set_visible(isVerified);
    nppes_->set_visible(isVerified);
    sourceChip_.set_visible(isVerified);
    const bool loading = result_ && result_->isLoading;
    ring_.set_visible(loading);
    if (loading)
        ring_.start();
    else
        ring_.stop();
    const bool warn = !isVerified && !controller_->get_text().empty();
    if (warn) {
        const std::string message =
            result_ && result_->errorMessage ? *result_->errorMessage : std::string("NPI verification pending...");
        warningText_.set_text(message);
        a11y::setName(warning_, message);
    }
    warning_.set_visible(warn);
}

void NpiVerificationView::openNppes() {
    auto alive = lifetime_.token();
    ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
    platform::Future<bool> opening = launcher.launch(npiLinkConfig().nppesUrl);
    opening.onResult([this, alive](const bool* opened, std::exception_ptr) {
        if (!alive || (opened && *opened)) return;
        SnackBarMessenger::showError(WidgetSnackBarContext(*this), "Could not open NPPES website",
                                     std::chrono::milliseconds(2000));
    });
}

NPIVerificationCard::NPIVerificationCard(Glib::RefPtr<Gtk::EntryBuffer> controller)
    : NpiVerificationView(Kind::card, std::move(controller), nullptr, nullptr) {}

NPIStatusBadge::NPIStatusBadge(Glib::RefPtr<Gtk::EntryBuffer> controller, ResultCallback onResult,
                               std::shared_ptr<platform::Vexo> backend)
    : NpiVerificationView(Kind::badge, std::move(controller), std::move(onResult), std::move(backend)) {}

}  // namespace quorvane

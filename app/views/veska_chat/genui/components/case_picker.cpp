#include "app/views/veska_chat/genui/components/case_picker.h"

#include "app/utils/semantic_labels.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/veska_chat/genui/components/veska_card_photo.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/event_loop.h"
#include "platform/genui/json_schema.h"
#include "platform/time/date_time.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::optional<std::string> veskaPickerWhen(const std::optional<std::string>& updatedAt, std::int64_t nowUs) {
    if (!updatedAt) return std::nullopt;
    auto when = platform::DateTime::parse(*updatedAt);
    if (!when) return *updatedAt;
    const std::int64_t span = nowUs - when->microsecondsSinceEpoch();
    const std::int64_t minutes = span / 60'000'000;
    if (span < 0 || minutes < 1) return "Just now";
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    const std::int64_t hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + "h ago";
    const std::int64_t days = hours / 24;
    if (days < 30) return std::to_string(days) + "d ago";
    if (days >= 365) return std::to_string(days / 365) + "y ago";
    return std::to_string(days / 30) + "mo ago";
}

std::vector<VeskaPickerOption> veskaCasePickerOptions(const nlohmann::ordered_json& properties, bool deidVerified,
                                                      std::int64_t now) {
    std::vector<VeskaPickerOption> out;
    for (const auto& row : veskaPickerRows(properties, "cases")) {
        auto id = veskaPickerString(row, "caseId");
        if (!id) continue;
        VeskaPickerOption option;
        option.id = *id;
        option.title = veskaPickerString(row, "title").value_or("Untitled case");
        option.subtitle = veskaPickerString(row, "subtitle");
        if (auto when = veskaPickerWhen(veskaPickerString(row, "updatedAt"), now)) option.chips.push_back({*when, "schedule"});
        option.searchTerms = {*id};
        const auto photoId = veskaPickerString(row, "photoId");
        const auto thumbnail = veskaPickerString(row, "thumbnail");
        if (deidVerified && (photoId || thumbnail))
            option.leading = [photoId, thumbnail] {
                return Gtk::make_managed<VeskaCasePickerThumbnail>(photoId, thumbnail);
            };
        out.push_back(std::move(option));
    }
    return out;
}

VeskaCasePickerThumbnail::VeskaCasePickerThumbnail(std::optional<std::string> photoId, std::optional<std::string> url)
    : photoId_(std::move(photoId)) {
    a11y::setKey(*this, "veska-case-picker-thumbnail");
    set_size_request(40, 40);
    set_valign(Gtk::ALIGN_CENTER);
    // The row's texts take the width, not the picture.
    set_hexpand(false);
    set_halign(Gtk::ALIGN_START);
    if (url) {
        show(*url, std::nullopt);
        return;
    }
    // The record is read through the window's photo cache, so only once on screen.
    signal_map().connect([this] {
        if (!started_) lookUp();
    });
}

VeskaCasePickerThumbnail::~VeskaCasePickerThumbnail() { lifetime_.end(); }

namespace {

platform::Future<void> veskaReadThumbnail(std::shared_ptr<FreshPhotoSource> source, std::string id,
                                          platform::WidgetLifetime::Token alive,
                                          std::function<void(std::optional<PhotoModel>)> done) {
    std::optional<PhotoModel> record;
    try {
        auto reading = source->read(id);
        record = co_await std::move(reading);
    } catch (...) {
        record.reset();  // a failed read counts as no record
    }
    if (alive) done(std::move(record));
}

}  // namespace

void VeskaCasePickerThumbnail::lookUp() {
    started_ = true;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!photoId_ || !container) {
        failed_ = true;
        hide();
        return;
    }
    veskaReadThumbnail(containerFreshPhotoSource(*container), *photoId_, lifetime_.token(),
                       [this](std::optional<PhotoModel> record) {
                           const std::string url = record ? record->tieredUrl(ImageTier::thumb) : std::string();
                           if (url.empty()) {
                               failed_ = true;
                               hide();
                               return;
                           }
                           show(url, record->caption);
                       })
        .ignore();
}

void VeskaCasePickerThumbnail::show(const std::string& url, const std::optional<std::string>& caption) {
    if (!veskaPhotoUrlAllowed(url)) {
        failed_ = true;
        set_no_show_all(true);
        hide();
        return;
    }
    SignedNetworkImage::Params p;
    p.photo.id = photoId_.value_or("");
    p.photo.thumbUrl = url;
    p.photo.signedUrl = url;
    p.photo.caption = caption;
    p.tier = ImageTier::thumb;
    p.width = p.height = 40;
    p.cacheWidth = 120;
    p.cornerRadius = 6;
    p.fit = ImageFit::cover;
    p.semanticLabel = casePhotoSemanticLabel(caption);
    p.errorBuilder = [](const std::string&, std::exception_ptr) { return Gtk::make_managed<Gtk::Box>(); };
    auto* image = Gtk::make_managed<SignedNetworkImage>(std::move(p));
    image_ = image;
    pack_start(*image, Gtk::PACK_SHRINK);
    image->show();
}

platform::genui::CatalogItem buildCasePickerItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    Json row = schema::object(
        {{"caseId", schema::string("Case identifier.")},
         {"title", schema::string("Case title.")},
         {"subtitle", schema::string("Short secondary line, e.g. procedure or space.")},
         {"updatedAt", schema::string("ISO-8601 timestamp of the last update.")},
         {"photoId", schema::string("The case's primary_photo_id exactly as the case tool returned it. The app fetches the "
                                    "thumbnail itself from this id. Stripped by the server unless de-identification is "
                                    "verified.")},
         {"thumbnail", schema::string("Image URL. Only when a tool returned one; prefer photoId. Stripped by the server "
                                      "unless de-identification is verified; the client ignores it otherwise.")}},
        {"caseId", "title"});
    const bool deid = operations.deidVerified;
    return {"CasePicker",
            veskaPickerSchema("cases", "Cases returned by the tool, in display order.", std::move(row),
                              "A list of the user's cases to choose from. The list is populated by the server from a "
                              "case tool; never author it."),
            [deid](ComponentContext& context) -> Gtk::Widget* {
                VeskaPickerSetup setup;
                setup.prompt = veskaPickerString(context.data, "prompt").value_or("Which case?");
                setup.icon = "folder_open";
                setup.options = veskaCasePickerOptions(
                    context.data, deid,
                    platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).microsecondsSinceEpoch());
                setup.multiSelect = veskaPickerFlag(context.data, "multiSelect");
                setup.emptyText = "No cases to choose from. Create a case first, then ask again.";
                setup.searchHint = "Search cases";
                setup.cardKey = "veska-case-picker";
                return veskaPickerCard(context, std::move(setup), "casePicker.select");
            }};
}

}  // namespace quorvane

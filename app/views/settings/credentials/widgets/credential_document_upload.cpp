#include "app/views/settings/credentials/widgets/credential_document_upload.h"

#include <gio/gio.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/errors.h"
#include "platform/async/worker_pool.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

constexpr const char* kTooLarge = "That file is over 5 MB. Choose a smaller file.";
constexpr const char* kUnreadable = "Could not open that file.";

// "*.[pP][dD][fF]": the file dialog's patterns match case by case.
std::string caseBlindPattern(const std::string& ending) {
    std::string out = "*.";
    for (char c : ending) {
        out += '[';
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out += ']';
    }
    return out;
}

platform::WorkerPool& vaultReadPool() {
    static platform::WorkerPool pool(1);
    return pool;
}

Gtk::Label* smallLine(const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_use_markup(false);
    label->get_style_context()->add_class(styleClass);
    return label;
}

}  // namespace

VaultFilePicker systemVaultFilePicker() {
    return [](Gtk::Widget& context) -> platform::Future<std::optional<VaultFilePick>> {
        auto chooser = Gtk::FileChooserNative::create("Choose file", Gtk::FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
        if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) chooser->set_transient_for(*window);
        chooser->set_modal(true);
        chooser->set_select_multiple(false);
        auto filter = Gtk::FileFilter::create();
        filter->set_name("PDF or photo");
        for (const char* type : {"application/pdf", "image/jpeg", "image/png", "image/heic"}) filter->add_mime_type(type);
        for (const char* ending : {"pdf", "jpg", "jpeg", "png", "heic"}) filter->add_pattern(caseBlindPattern(ending));
        chooser->add_filter(filter);
        auto promise = std::make_shared<platform::Promise<std::optional<VaultFilePick>>>();
        chooser->signal_response().connect([chooser, promise](int response) {
            chooser->hide();
            const std::string path = response == GTK_RESPONSE_ACCEPT ? chooser->get_filename() : std::string();
            if (path.empty()) {
                promise->setValue(std::nullopt);
                return;
            }
            // The size first: a file over the limit is never read.
            GFile* file = g_file_new_for_path(path.c_str());
            GError* error = nullptr;
            GFileInfo* info = g_file_query_info(
                file, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME,
                G_FILE_QUERY_INFO_NONE, nullptr, &error);
            g_object_unref(file);
            if (!info) {
                if (error) g_error_free(error);
                promise->setException(std::runtime_error("file information unreadable"));
                return;
            }
            VaultFilePick pick;
            pick.name = g_file_info_get_display_name(info) ? g_file_info_get_display_name(info) : "";
            pick.sizeBytes = static_cast<std::uint64_t>(g_file_info_get_size(info));
            if (const char* type = g_file_info_get_content_type(info)) {
                gchar* mime = g_content_type_get_mime_type(type);
                if (mime) pick.reportedType = mime;
                g_free(mime);
            }
            g_object_unref(info);
            if (pick.sizeBytes > kMaxVaultDocumentBytes) {
                promise->setValue(std::move(pick));
                return;
            }
            auto reading = vaultReadPool().run([path] {
                std::ifstream in(path, std::ios::binary);
                if (!in) throw std::runtime_error("file unreadable");
                auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                         std::istreambuf_iterator<char>());
                return std::shared_ptr<const std::vector<std::uint8_t>>(std::move(bytes));
            });
            reading.onResult([promise, pick](const std::shared_ptr<const std::vector<std::uint8_t>>* bytes,
                                             std::exception_ptr failure) mutable {
                if (!bytes) {
                    promise->setError(failure);
                    return;
                }
                pick.bytes = *bytes;
                pick.sizeBytes = (*bytes)->size();
                promise->setValue(std::move(pick));
            });
        });
        chooser->show();
        return promise->future();
    };
}

CredentialDocumentUploadDialog::CredentialDocumentUploadDialog(std::shared_ptr<CredentialVaultApi> api,
                                                               const std::string& proposedTitle,
                                                               const std::string& heading, VaultFilePicker picker,
                                                               std::function<void(VaultDocument)> onUploaded,
                                                               std::function<void()> onCancel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      api_(std::move(api)),
      pickFile_(std::move(picker)),
      onUploaded_(std::move(onUploaded)),
      onCancel_(std::move(onCancel)) {
    set_name("credentialVault.documentUpload");
    property_margin() = 24;
    set_size_request(360, -1);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_text(heading);
    title->set_xalign(0);
    title->get_style_context()->add_class("text-title-large");
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* hint = smallLine("text-body-small");
    hint->set_text("PDF or photo, up to 5 MB.");
    pack_start(*hint, Gtk::PACK_SHRINK);

    choose_ = Gtk::make_managed<Gtk::Button>("Choose file");
    choose_->set_image_from_icon_name("mail-attachment-symbolic", Gtk::ICON_SIZE_BUTTON);
    choose_->set_always_show_image(true);
    choose_->set_halign(Gtk::ALIGN_START);
    choose_->signal_clicked().connect([this] { pick(); });
    pack_start(*choose_, Gtk::PACK_SHRINK);
    file_ = smallLine("text-body-small");
    file_->set_no_show_all(true);
    pack_start(*file_, Gtk::PACK_SHRINK);

    auto* titleLabel = Gtk::make_managed<Gtk::Label>("Title");
    titleLabel->set_xalign(0);
    pack_start(*titleLabel, Gtk::PACK_SHRINK);
    title_ = Gtk::make_managed<Gtk::Entry>();
    title_->set_text(proposedTitle);
    a11y::setName(*title_, "Title");
    title_->signal_changed().connect([this] { refresh(); });
    pack_start(*title_, Gtk::PACK_SHRINK);

    attest_ = Gtk::make_managed<Gtk::CheckButton>("This document contains no patient information");
    attest_->set_name("credentialVault.noPatientInfo");
    a11y::setKey(*attest_, "credentialVault.noPatientInfo");
    attest_->signal_toggled().connect([this] { refresh(); });
    pack_start(*attest_, Gtk::PACK_SHRINK);

    progress_ = Gtk::make_managed<Gtk::ProgressBar>();
    progress_->set_no_show_all(true);
    pack_start(*progress_, Gtk::PACK_SHRINK);
    error_ = smallLine("vault-error-text");
    error_->set_no_show_all(true);
    pack_start(*error_, Gtk::PACK_SHRINK);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->signal_clicked().connect([this] {
        if (onCancel_) onCancel_();
    });
    upload_ = Gtk::make_managed<Gtk::Button>("Upload");
    upload_->get_style_context()->add_class("suggested-action");
    upload_->signal_clicked().connect([this] { upload(); });
    actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
    actions->pack_start(*upload_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    show_all_children();
    refresh();
}

bool CredentialDocumentUploadDialog::canUpload() const {
    return !uploading_ && picked_.has_value() && attest_->get_active() && !platform::asciiTrim(title_->get_text().raw()).empty();
}

void CredentialDocumentUploadDialog::refresh() {
    choose_->set_label(picked_ ? "Change file" : "Choose file");
    choose_->set_sensitive(!uploading_);
    title_->set_sensitive(!uploading_);
    attest_->set_sensitive(!uploading_);
    cancel_->set_sensitive(!uploading_);
    upload_->set_sensitive(canUpload());
    if (picked_) {
        file_->set_text(picked_->name + " " + vaultFileSizeText(picked_->size()));
        file_->show();
    } else {
        file_->hide();
    }
}

void CredentialDocumentUploadDialog::setError(std::optional<std::string> text) {
    if (text) {
        error_->set_text(*text);
        error_->show();
    } else {
        error_->set_text("");
        error_->hide();
    }
}

void CredentialDocumentUploadDialog::pick() {
    if (uploading_ || !pickFile_) return;
    setError(std::nullopt);
    platform::Future<std::optional<VaultFilePick>> picking = pickFile_(*this);
    picking.onResult(lifetime_.guard([this](const std::optional<VaultFilePick>* result, std::exception_ptr failure) {
        if (!result) {
            setError(std::string(kUnreadable));
            return;
        }
        if (!*result) return;
        const VaultFilePick& file = **result;
        if (file.sizeBytes > kMaxVaultDocumentBytes || (file.bytes && file.bytes->size() > kMaxVaultDocumentBytes)) {
            picked_.reset();
            setError(std::string(kTooLarge));
        } else if (!file.bytes) {
            setError(std::string(kUnreadable));
        } else {
            picked_ = PickedVaultFile{file.name, file.bytes, contentTypeFor(file.name, file.reportedType)};
        }
        (void)failure;
        refresh();
    }));
}

void CredentialDocumentUploadDialog::upload() {
    if (!canUpload()) return;
    uploading_ = true;
    setError(std::nullopt);
    progress_->set_fraction(0.0);
    progress_->show();
    refresh();
    const PickedVaultFile file = *picked_;
    auto onProgress = lifetime_.guard([this](double fraction) { progress_->set_fraction(fraction); });
    platform::Future<VaultDocument> sending = CredentialVaultApi::uploadDocument(
        api_, file.contentType, file.bytes, platform::asciiTrim(title_->get_text().raw()), onProgress);
    sending.onResult(lifetime_.guard([this](const VaultDocument* stored, std::exception_ptr failure) {
        if (stored) {
            if (onUploaded_) onUploaded_(*stored);
            return;
        }
        uploading_ = false;
        progress_->hide();
        const auto* e = platform::errorAs<CredentialVaultException>(failure);
        setError(e ? e->message : std::string("Something went wrong. Please try again."));
        refresh();
    }));
}

platform::Future<std::optional<VaultDocument>> showCredentialDocumentUpload(Gtk::Widget& context,
                                                                           platform::ProviderContainer& container,
                                                                           const std::string& proposedTitle,
                                                                           const std::string& heading,
                                                                           VaultFilePicker pick) {
    std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
    platform::DialogOptions options;
    options.scrimLabel = heading;
    return platform::showDialog<VaultDocument>(
        context,
        [api, proposedTitle, heading, pick](std::shared_ptr<platform::DialogHandle<VaultDocument>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<VaultDocument>> weak = handle;
            return Gtk::make_managed<CredentialDocumentUploadDialog>(
                api, proposedTitle, heading, pick,
                [weak](VaultDocument document) {
                    if (auto h = weak.lock()) h->close(std::move(document));
                },
                [weak] {
                    if (auto h = weak.lock()) h->dismiss();
                });
        },
        options);
}

}  // namespace quorvane

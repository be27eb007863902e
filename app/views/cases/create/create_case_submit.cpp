#include "app/views/cases/create/create_case_submit.h"

#include <cctype>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

const char* createCaseRequirementLabel(CreateCaseRequirement requirement) {
    switch (requirement) {
        case CreateCaseRequirement::content: return "Add a photo or a description";
        case CreateCaseRequirement::attestation: return "Confirm the photos are de-identified";
        case CreateCaseRequirement::procedure: return "Pick a procedure";
        case CreateCaseRequirement::tooth: return "Pick a tooth for this code";
        case CreateCaseRequirement::destination: return "Pick a space or show it in the feed";
    }
    return "";
}

std::vector<CreateCaseRequirement> missingCreateCaseRequirements(bool attestationGiven, bool storyHasText,
                                                                 bool destinationSet, bool photosStaged,
                                                                 bool procedureChosen, bool toothMissing) {
    std::vector<CreateCaseRequirement> out;
    if (!photosStaged && !storyHasText) out.push_back(CreateCaseRequirement::content);
    if (photosStaged && !attestationGiven) out.push_back(CreateCaseRequirement::attestation);
    if (!procedureChosen) out.push_back(CreateCaseRequirement::procedure);
    if (toothMissing) out.push_back(CreateCaseRequirement::tooth);
    if (!destinationSet) out.push_back(CreateCaseRequirement::destination);
    return out;
}

std::string createCaseMissingSentence(const std::vector<CreateCaseRequirement>& missing) {
    if (missing.empty()) return {};
    std::string out;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        std::string label = createCaseRequirementLabel(missing[i]);
        if (i > 0) {
            out += ", ";
            if (!label.empty()) label[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
        }
        out += label;
    }
    return out + ".";
}

CreateCaseMissingText::CreateCaseMissingText() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("ready");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_margin_bottom(8);
    row->pack_start(*Gtk::make_managed<MIcon>("info_outline", 16), Gtk::PACK_SHRINK);
    label_.set_name("create-case-missing-text");
    label_.set_xalign(0);
    label_.set_line_wrap(true);
    label_.get_style_context()->add_class("caption");
    row->pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    revealer_.set_transition_duration(kFadeMs);
    revealer_.add(*row);
    pack_start(revealer_, Gtk::PACK_SHRINK);
    a11y::setLiveRegion(label_);
}

void CreateCaseMissingText::setMissing(const std::vector<CreateCaseRequirement>& missing) {
    const std::string next = createCaseMissingSentence(missing);
    if (next == sentence_ && revealer_.get_reveal_child() == !next.empty()) return;
    sentence_ = next;
    set_name(next.empty() ? "ready" : "create-case-missing");
    // Nothing missing: no sentence lingers, not even while it fades.
    label_.set_text(next);
    revealer_.set_reveal_child(!next.empty());
    if (!next.empty()) a11y::announce(label_, next);
}

std::string photoUploadFailureMessage(int count) {
    if (count == 1) return "1 photo couldn't upload.";
    return std::to_string(count) + " photos couldn't upload.";
}

std::string joinSpaceNames(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return names.front();
    std::string out;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += names[i];
    }
    return out + " and " + names.back();
}

std::string partialPostMessage(const std::vector<std::string>& failedNames, int totalSpaces) {
    const int posted = totalSpaces - static_cast<int>(failedNames.size());
    return "Posted to " + std::to_string(posted) + " of " + std::to_string(totalSpaces) + " spaces. Couldn't post to " +
           joinSpaceNames(failedNames) + ".";
}

CreateCaseNotice createCaseNotice(const CreateCaseOutcome& o) {
    CreateCaseNotice n;
    const bool spacesFailed = !o.failedSpaceNames.empty();
    const bool photosFailed = o.failedPhotoUploads > 0;
    if (spacesFailed) {
        n.message = partialPostMessage(o.failedSpaceNames, o.spaceCount);
        if (photosFailed) n.message += " " + photoUploadFailureMessage(o.failedPhotoUploads);
    } else if (photosFailed) {
        n.message = photoUploadFailureMessage(o.failedPhotoUploads) + " Open the case and add them again.";
    } else if (!o.importedDraftsLeft) {
        n.message = o.hadPhotos ? "Case created. Your photos are uploading." : "Case created.";
        n.whileUploading = o.hadPhotos;
    } else {
        const int left = *o.importedDraftsLeft;
        n.message = "Case created. " + std::to_string(left) + " imported draft" + (left == 1 ? "" : "s") + " left.";
    }
    const bool plain = !spacesFailed && !photosFailed && !o.importedDraftsLeft;
    n.duration = std::chrono::milliseconds(plain ? 4000 : 6000);
    if (spacesFailed && o.canRetry) n.actionLabel = "Retry";
    else if (o.importedDraftsLeft) n.actionLabel = "Open next";
    return n;
}

platform::Future<void> retryFailedSpaces(platform::SnackbarHost& host, RetrySpaces retry,
                                         std::vector<std::string> failedIds, std::vector<std::string> names) {
    std::optional<MultiSpacePostResult> result;
    try {
        auto pending = retry(failedIds);
        result = co_await std::move(pending);
    } catch (...) {
    }
    // The host may have gone (sign-out) while the posts were on their way.
    if (platform::SnackbarHost::root() != &host) co_return;
    if (!result) {
        host.showSnackbar({.message = "Couldn't post to " + joinSpaceNames(names) + ".",
                           .duration = std::chrono::seconds(6)});
        co_return;
    }
    std::vector<std::string> againIds;
    std::vector<std::string> againNames;
    const auto failures = result->failures();
    for (std::size_t i = 0; i < failedIds.size(); ++i) {
        const bool failed = std::any_of(failures.begin(), failures.end(),
                                        [&](const SpacePostResult& f) { return f.spaceId == failedIds[i]; });
        if (!failed) continue;
        againIds.push_back(failedIds[i]);
        if (i < names.size()) againNames.push_back(names[i]);
    }
    if (againIds.empty() && result->successCount > 0) {
        host.showSnackbar({.message = "Posted to " + joinSpaceNames(names) + "."});
        co_return;
    }
    // A result without any success names every space again.
    if (againIds.empty()) {
        againIds = failedIds;
        againNames = names;
    }
    platform::SnackbarHost* hostPtr = &host;
    host.showSnackbar({.message = "Couldn't post to " + joinSpaceNames(againNames) + ".",
                       .duration = std::chrono::seconds(6),
                       .actionLabel = "Retry",
                       .onAction = [hostPtr, retry, againIds, againNames] {
                           if (platform::SnackbarHost::root() != hostPtr) return;
                           retryFailedSpaces(*hostPtr, retry, againIds, againNames).ignore();
                       }});
}

}  // namespace quorvane

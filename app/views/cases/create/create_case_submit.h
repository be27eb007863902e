#pragma once
// What the Create Case page still needs before it can create, the sentence
// that says so, the texts of a create's outcome, and the retry of spaces a
// multi-space create could not post to.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cases/multi_space_post_result.h"
#include "platform/async/future.h"

namespace platform {
class SnackbarHost;
}

namespace quorvane {

enum class CreateCaseRequirement { content, attestation, procedure, tooth, destination };

const char* createCaseRequirementLabel(CreateCaseRequirement requirement);

// In the order the page lists them.
std::vector<CreateCaseRequirement> missingCreateCaseRequirements(bool attestationGiven, bool storyHasText,
                                                                 bool destinationSet, bool photosStaged,
                                                                 bool procedureChosen, bool toothMissing);

// "Add a photo or a description, pick a procedure." (empty for nothing missing).
std::string createCaseMissingSentence(const std::vector<CreateCaseRequirement>& missing);

// The line above the Create Case button; a polite live region.
class CreateCaseMissingText : public Gtk::Box {
public:
    static constexpr int kFadeMs = 150;
    CreateCaseMissingText();
    void setMissing(const std::vector<CreateCaseRequirement>& missing);
    const std::string& sentence() const { return sentence_; }
    Gtk::Label& label() { return label_; }

private:
    std::string sentence_;
    Gtk::Revealer revealer_;
    Gtk::Label label_;
};

// "1 photo couldn't upload." / "3 photos couldn't upload."
std::string photoUploadFailureMessage(int count);
// "A", "A and B", "A, B and C"; empty for none.
std::string joinSpaceNames(const std::vector<std::string>& names);
// "Posted to 2 of 3 spaces. Couldn't post to Endo club."
std::string partialPostMessage(const std::vector<std::string>& failedNames, int totalSpaces);

// What a successful create tells the member.
struct CreateCaseOutcome {
    std::vector<std::string> failedSpaceNames;
    int failedPhotoUploads = 0;
    bool hadPhotos = false;
    int spaceCount = 0;
    // The imported drafts left from the same source, when one is next.
    std::optional<int> importedDraftsLeft;
    bool canRetry = false;
};
struct CreateCaseNotice {
    std::string message;
    std::chrono::milliseconds duration{4000};
    // "Retry", "Open next" or empty.
    std::string actionLabel;
    // It says the photos are still uploading: it stays only while they are.
    bool whileUploading = false;
};
CreateCaseNotice createCaseNotice(const CreateCaseOutcome& outcome);

// Posts the same case again to the spaces that failed, from the host's
// snackbar: the page that created the case is gone by then. Owned by the
// snackbar actions it sets, not by any page.
using RetrySpaces = std::function<platform::Future<MultiSpacePostResult>(std::vector<std::string> spaceIds)>;
platform::Future<void> retryFailedSpaces(platform::SnackbarHost& host, RetrySpaces retry,
                                         std::vector<std::string> failedIds, std::vector<std::string> names);

}  // namespace quorvane

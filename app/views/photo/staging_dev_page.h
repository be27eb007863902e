#pragma once
// A development page that stages photos through the real staging
// controller before the case and article pages place the staging views:
// sample photos or dropped ones, their enhance previews and summaries, the
// edit view, the annotator, the screen crop, rotation, removal with Undo, the
// before-and-after comparison and a composer that takes one dropped photo.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/photo/picked_file.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Stack;
class Label;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct UploaderState;
class PhotoDropScope;
class ImageUploaderView;

class StagingDevPage : public Gtk::Box {
public:
    static constexpr const char* kRouteName = "dev-staging";

    // Without a container the page takes the one above it once shown.
    explicit StagingDevPage(platform::ProviderContainer* container = nullptr);
    ~StagingDevPage() override;

    PhotoDropScope* scope() const { return scope_; }
    // Writes two generated photos to temporary files and stages them with previews.
    void stageSamples();
    // The text the composer shows for what it took.
    std::string composerAttachment() const { return attachment_; }

    // The views the case and article pages will place, one section each:
    // "rows", "strip", "uploader-case", "uploader-article", "gallery".
    void showSection(const std::string& name);
    std::string section() const;
    // The first case of the signed-in member, its stored photos shown by the
    // case uploader and the gallery.
    const std::string& seededCaseId() const { return caseId_; }
    const std::vector<PhotoModel>& seededPhotos() const { return casePhotos_; }
    void openGallery();

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void showState(const UploaderState& state);
    void stageDropped(std::vector<PickedFile> files, int found, int staged);
    void removeAt(int index);
    void compareAt(int index);
    void editAt(int index);
    void attachOwnDrop();
    void buildSections();
    void followCases();
    void loadCasePhotos(const std::string& caseId, const std::string& title);
    void showCasePhotos();

    platform::ProviderContainer* container_ = nullptr;
    PhotoDropScope* scope_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* rows_ = nullptr;
    Gtk::Widget* dropHint_ = nullptr;
    std::string attachment_;
    std::function<void()> detachDrop_;
    std::function<void()> stopDragging_;
    Gtk::Stack* sections_ = nullptr;
    Gtk::Label* caseLabel_ = nullptr;
    ImageUploaderView* caseUploader_ = nullptr;
    std::string caseId_;
    std::string caseTitle_;
    std::vector<PhotoModel> casePhotos_;
    bool caseOwned_ = false;
    platform::ProviderSubscription casesSub_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

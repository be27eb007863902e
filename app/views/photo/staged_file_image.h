#pragma once
// A staged photo shown from its file: from the disk when the file is there,
// else from the bytes its handle holds; a spinner while they are read and
// decoded, the error view when that fails.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

#include "app/models/photo/picked_file.h"
#include "platform/async/lifetime.h"

namespace quorvane {

enum class StagedImageFit { contain, cover };

class StagedFileImage : public Gtk::Box {
public:
    using ErrorViewBuilder = std::function<Gtk::Widget*(const std::string& error)>;

    StagedFileImage(PickedFile file, StagedImageFit fit = StagedImageFit::contain, bool excludeFromSemantics = false,
                    ErrorViewBuilder errorView = {});
    ~StagedFileImage() override;

    // Another file: what was read is dropped at once and the new one read.
    void setFile(PickedFile file);
    const PickedFile& file() const { return file_; }

    enum class Shown { loading, image, error };
    Shown shown() const { return shown_; }
    const std::string& error() const { return error_; }

private:
    void load();
    void show(Gtk::Widget* child, Shown shown);

    PickedFile file_;
    StagedImageFit fit_;
    bool excludeFromSemantics_;
    ErrorViewBuilder errorView_;
    Shown shown_ = Shown::loading;
    std::string error_;
    int generation_ = 0;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

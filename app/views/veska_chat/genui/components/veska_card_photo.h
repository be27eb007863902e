#pragma once
// A case photo inside one of Veska's cards. The URL comes from the answer's
// data, so it is loaded only when it points where the app's own photos
// live (https on the storage host, or the API's origin) and carries no
// user information; anything else shows the card's fallback and nothing is
// fetched.
#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

#include "app/api/api_config.h"
#include "app/config/imaging/imaging_config.h"
#include "app/models/photo/image_tier.h"

namespace quorvane {

bool veskaPhotoUrlAllowed(const std::string& url, const ImagingConfig& imaging = imagingConfig(),
                          const ApiConfig& api = apiConfig());

struct VeskaCardPhoto {
    std::optional<std::string> photoId;
    std::string url;
    ImageTier tier = ImageTier::medium;
    int decodeWidth = 0;
    std::optional<int> width;
    std::optional<int> height;
    double cornerRadius = 0;
    std::string key;
    std::optional<std::string> semanticLabel;
    // What shows when the URL is refused or the image fails to load.
    std::function<Gtk::Widget*()> fallback;
};

// A signed image of the photo record made on the spot (its id, so that an
// expired URL is renewed through it), or the fallback for a refused URL.
Gtk::Widget* veskaCardPhoto(const VeskaCardPhoto& photo);

}  // namespace quorvane

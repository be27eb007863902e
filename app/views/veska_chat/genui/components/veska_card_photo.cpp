#include "app/views/veska_chat/genui/components/veska_card_photo.h"

#include "app/views/shared/images/signed_network_image.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

bool veskaPhotoUrlAllowed(const std::string& url, const ImagingConfig& imaging, const ApiConfig& api) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    const std::size_t start = schemeEnd + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty() || authority.find_first_of("@\\") != std::string::npos) return false;
    return isTrustedStorageUrl(url, imaging) || credentialsAllowed(api, url);
}

Gtk::Widget* veskaCardPhoto(const VeskaCardPhoto& photo) {
    if (!veskaPhotoUrlAllowed(photo.url)) {
        Gtk::Widget* fallback = photo.fallback();
        a11y::setKey(*fallback, photo.key);
        return fallback;
    }
    SignedNetworkImage::Params p;
    p.photo.id = photo.photoId.value_or("");
    p.photo.signedUrl = photo.url;
    p.tier = photo.tier;
    if (photo.tier == ImageTier::thumb) p.photo.thumbUrl = photo.url;
    else if (photo.tier == ImageTier::medium) p.photo.mediumUrl = photo.url;
    else p.photo.originalUrl = photo.url;
    p.cacheWidth = photo.decodeWidth;
    p.width = photo.width;
    p.height = photo.height;
    p.cornerRadius = photo.cornerRadius;
    p.fit = ImageFit::cover;
    p.semanticLabel = photo.semanticLabel;
    p.excludeFromSemantics = !photo.semanticLabel;
    auto fallback = photo.fallback;
    p.errorBuilder = [fallback](const std::string&, std::exception_ptr) { return fallback(); };
    auto* image = Gtk::make_managed<SignedNetworkImage>(std::move(p));
    a11y::setKey(*image, photo.key);
    return image;
}

}  // namespace quorvane

#include "app/views/spaces/share/referral_form_uri.h"

#include <glib.h>

#include "app/views/spaces/share/space_feedback.h"

namespace quorvane {

std::optional<std::string> referralFormUri(const std::optional<std::string>& link) {
    const std::string text = trimSpaceText(link.value_or(""));
    if (text.empty()) return std::nullopt;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (uri == nullptr) return std::nullopt;
    std::optional<std::string> out;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* userinfo = g_uri_get_userinfo(uri);
    const bool https = scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0;
    const bool dotted = host != nullptr && std::string(host).find('.') != std::string::npos;
    if (https && dotted && userinfo == nullptr) out = text;
    g_uri_unref(uri);
    return out;
}

}  // namespace quorvane

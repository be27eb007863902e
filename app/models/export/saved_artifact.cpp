#include "app/models/export/saved_artifact.h"

#include <cstdio>

namespace quorvane {

namespace {

std::string trimmedArtifactText(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

}  // namespace

const char* toString(SavedArtifactKind kind) { return kind == SavedArtifactKind::image ? "image" : "text"; }

std::string formatArtifactDate(platform::DateTime time) {
    char out[32];
    std::snprintf(out, sizeof out, "%d-%02d-%02d", time.year(), time.month(), time.day());
    return out;
}

std::string slugifyForFileName(const std::string& text) {
    // Only a-z and 0-9 survive, so the name can never leave its folder.
    std::string out;
    for (unsigned char c : text) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            out += lower;
        } else if (out.empty() || out.back() != '-') {
            out += '-';
        }
    }
    const auto b = out.find_first_not_of('-');
    if (b == std::string::npos) return {};
    out = out.substr(b, out.find_last_not_of('-') - b + 1);
    if (out.size() <= 48) return out;
    out.resize(48);
    if (const auto cut = out.rfind('-'); cut != std::string::npos && cut > 0) out.resize(cut);
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::string buildArtifactFileName(const std::optional<std::string>& caseTitle, const std::string& title,
                                  platform::DateTime time) {
    std::string joined = title;
    if (caseTitle && !trimmedArtifactText(*caseTitle).empty()) joined += " " + *caseTitle;
    const std::string slug = slugifyForFileName(joined);
    return "quorvane-" + (slug.empty() ? std::string("note") : slug) + "-" + formatArtifactDate(time) + ".md";
}

std::string buildArtifactDocument(const std::string& body, const std::optional<std::string>& caseTitle,
                                  platform::DateTime time, const std::string& title) {
    const std::string caseName = caseTitle ? trimmedArtifactText(*caseTitle) : std::string();
    const std::string date = formatArtifactDate(time);
    const std::string dateLine =
        caseName.empty() ? "Saved from Quorvane on " + date : caseName + " \u00b7 saved from Quorvane on " + date;
    return "# " + title + "\n\n" + dateLine + "\n\n" + trimmedArtifactText(body) + "\n";
}

SavedArtifact SavedArtifact::image(std::vector<unsigned char> bytes, std::optional<std::string> caseId,
                                   std::string fileName) {
    SavedArtifact a;
    a.title_ = "Export card";
    a.fileName_ = std::move(fileName);
    a.bytes_ = std::move(bytes);
    a.mimeType_ = "image/png";
    a.kind_ = Kind::image;
    a.caseId_ = std::move(caseId);
    return a;
}

SavedArtifact SavedArtifact::text(const std::string& body, const std::optional<std::string>& caseId,
                                  const std::optional<std::string>& caseTitle, platform::DateTime time,
                                  const std::string& title) {
    SavedArtifact a;
    a.title_ = trimmedArtifactText(title).empty() ? "Note" : trimmedArtifactText(title);
    a.markdown_ = trimmedArtifactText(body);
    a.caseId_ = caseId;
    const std::string document = buildArtifactDocument(body, caseTitle, time, a.title_);
    a.fileName_ = buildArtifactFileName(caseTitle, a.title_, time);
    a.bytes_.assign(document.begin(), document.end());
    a.mimeType_ = "text/markdown";
    a.kind_ = Kind::text;
    return a;
}

}  // namespace quorvane

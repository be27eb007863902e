#include "app/models/export/saved_artifact.h"

#include <cctype>
#include <cstdio>

namespace quorvane {

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Letters and digits kept, every other run made one hyphen: the name can
// never leave the folder it is saved to.
std::string fileStem(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out += static_cast<char>(std::tolower(c));
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.substr(0, 60);
}

}  // namespace

SavedArtifact SavedArtifact::text(const std::string& text, const std::optional<std::string>& caseId,
                                  const std::optional<std::string>& caseTitle, platform::DateTime createdAt,
                                  const std::string& title) {
    SavedArtifact a;
    a.title = trimmed(title).empty() ? "Note" : trimmed(title);
    a.noteText = trimmed(text);
    a.caseId = caseId;
    a.document = "# " + a.title + "\n\n" + a.noteText + "\n";
    const auto local = createdAt.toLocal();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d", local.year(), local.month(), local.day(), local.hour(),
                  local.minute());
    std::string stem;
    for (const auto& part : {caseTitle.value_or(""), a.title})
        if (auto p = fileStem(part); !p.empty()) stem += (stem.empty() ? "" : "-") + p;
    a.fileName = (stem.empty() ? std::string("note") : stem) + "-" + stamp + ".md";
    a.bytes.assign(a.document.begin(), a.document.end());
    a.mimeType = "text/markdown";
    a.kind = Kind::text;
    return a;
}

}  // namespace quorvane

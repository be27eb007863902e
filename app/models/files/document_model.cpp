#include "app/models/files/document_model.h"

#include <nlohmann/json.hpp>

#include "app/utils/json_fields.h"
#include "app/utils/unicode_text.h"

namespace quorvane {
namespace {

using json_fields::Json;

// Text, or none for absent or null; another type fails the document.
std::optional<std::string> documentText(const Json& json, const char* key) {
    const Json* v = json_fields::nonNull(json, key);
    if (v == nullptr) return std::nullopt;
    return json_fields::asText(*v, key);
}

}  // namespace

std::string_view ArtifactKind::wire() const noexcept {
    switch (value_) {
        case note: return "note";
        case letter: return "letter";
        case exportCard: return "export_card";
        case upload: return "upload";
    }
    return "note";
}

std::string_view ArtifactKind::label() const noexcept {
    switch (value_) {
        case note: return "Note";
        case letter: return "Letter";
        case exportCard: return "Export card";
        case upload: return "Upload";
    }
    return "Note";
}

const std::array<ArtifactKind, 4>& ArtifactKind::values() {
    static const std::array<ArtifactKind, 4> all{note, letter, exportCard, upload};
    return all;
}

ArtifactKind ArtifactKind::fromWire(std::optional<std::string_view> text) {
    if (text)
        for (ArtifactKind k : values())
            if (k.wire() == *text) return k;
    return note;
}

std::string_view ArtifactSource::wire() const noexcept {
    switch (value_) {
        case veska: return "veska";
        case upload: return "upload";
        case export_: return "export";
    }
    return "veska";
}

ArtifactSource ArtifactSource::fromWire(std::optional<std::string_view> text) {
    if (text)
        for (ArtifactSource s : {ArtifactSource(veska), ArtifactSource(upload), ArtifactSource(export_)})
            if (s.wire() == *text) return s;
    return veska;
}

DocumentModel DocumentModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("document", "an object");
    DocumentModel d;
    d.id = documentText(json, "id").value_or("");
    d.kind = ArtifactKind::fromWire(documentText(json, "kind"));
    const std::string title = text::trim(documentText(json, "title").value_or(""));
    d.title = title.empty() ? "Untitled" : title;
    // Read for their types only: nothing here keeps them.
    (void)ArtifactSource::fromWire(documentText(json, "source"));
    for (const char* key : {"mime", "case_id", "space_id"}) (void)documentText(json, key);
    (void)json_fields::optionalTruncated(json, "size_bytes");
    if (const Json* v = json_fields::nonNull(json, "deid_attested")) (void)json_fields::asFlag(*v, "deid_attested");
    if (auto created = documentText(json, "created_at")) d.createdAt = platform::DateTime::parse(*created);
    d.body = documentText(json, "body");
    return d;
}

}  // namespace quorvane

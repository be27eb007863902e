#include "devserver/areas/credential_documents/credential_documents_api.h"

#include <ctime>
#include <set>

#include "devserver/server/clock.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

const std::set<std::string>& documentTypes() {
    static const std::set<std::string> types = {"application/pdf", "image/jpeg", "image/png", "image/heic",
                                                "image/webp"};
    return types;
}

// "20260101T000000Z", as the signed URLs write their date.
std::string documentSignedDate(std::int64_t seconds) {
    std::string out;
    for (char c : utcTimestamp(seconds))
        if (c != '-' && c != ':') out += c;
    return out;
}

std::optional<std::int64_t> documentSignedDateValue(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y%m%dT%H%M%SZ", &tm);
    if (end == nullptr || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

// A refusal that names the field it is about.
ApiReply documentFieldRefusal(int status, const std::string& code, const std::string& field, const std::string& message) {
    ApiReply reply = errorReply(status, code, message);
    reply.body["field"] = field;
    return reply;
}

ApiReply documentsUnavailable() { return jsonReply(Json::object(), 503); }

ApiReply documentSignatureInvalid() { return errorReply(403, "signature_invalid", "The signed URL is not valid."); }

std::string documentPutTerms(const std::string& contentType, std::int64_t sizeBytes) {
    return contentType + "\n" + std::to_string(sizeBytes);
}

std::string documentLengthRange(std::int64_t sizeBytes) { return std::to_string(sizeBytes) + "," + std::to_string(sizeBytes); }

std::string documentFilePath(const std::string& id) { return "/credential-documents/" + id + "/file"; }

Json confirmedDocumentJson(const CredentialDocument& d) {
    return Json{{"id", d.id},
                {"title", d.title.empty() ? Json(nullptr) : Json(d.title)},
                {"mime", d.contentType},
                {"size_bytes", d.bytes ? d.bytes->size() : 0},
                {"created_at", utcTimestamp(d.createdAt)}};
}

// The licence card seeded in the demo member's vault: a one-page PDF.
constexpr const char* kSeededCardPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 243 153]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

}  // namespace

CredentialDocumentsApi::CredentialDocumentsApi(AreaContext& context)
    : store_(context.store.part<CredentialDocumentsStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      storageBaseUrl_(context.storageBaseUrl),
      signingKey_(randomBytes(32)),
      uploadLifetime_(std::stoll(context.settings.value("storage-url-lifetime", "600"))),
      unavailable_(context.settings.value("credential-vault", "on") == "unavailable") {}

void CredentialDocumentsApi::seed(const SeedOptions&) {
    CredentialDocument card;
    card.id = demoId("credential-document", "dana-reyes-license-card");
    card.memberId = demoMemberId(kDemoMemberName);
    card.title = "NC license card";
    card.contentType = "application/pdf";
    card.bytes = std::make_shared<const std::string>(kSeededCardPdf);
    card.createdAt = clock_() - 30 * 24 * 3600;
    const std::string id = card.id;
    store_.documents.set(id, std::move(card));
}

void CredentialDocumentsApi::addRoutes(Router& router) {
    const Access member = Access::member();
    router.add("POST", "/api/credential-documents/sign", member, [this](ApiRequest& r) { return sign(r); });
    router.add("POST", "/api/credential-documents/confirm", member, [this](ApiRequest& r) { return confirm(r); });
    router.add("GET", "/api/credential-documents/:id/url", member, [this](ApiRequest& r) { return downloadUrl(r); });
}

void CredentialDocumentsApi::addStorageRoutes(Router& router) {
    router.add("PUT", "/credential-documents/:slot", Access::open(), [this](ApiRequest& r) { return putObject(r); });
    router.add("GET", "/credential-documents/:id/file", Access::open(), [this](ApiRequest& r) { return getObject(r); });
}

std::string CredentialDocumentsApi::signatureOf(const std::string& method, const std::string& path, std::int64_t issued,
                                                std::int64_t lifetime, const std::string& extra) const {
    return toHex(hmacSha256(signingKey_, method + "\n" + path + "\n" + documentSignedDate(issued) + "\n" +
                                             std::to_string(lifetime) + "\n" + extra));
}

std::string CredentialDocumentsApi::signedQuery(const std::string& method, const std::string& path,
                                                std::int64_t lifetime, const std::string& extra) const {
    const std::int64_t now = clock_();
    return "x-goog-date=" + documentSignedDate(now) + "&x-goog-expires=" + std::to_string(lifetime) +
           "&x-goog-signature=" + signatureOf(method, path, now, lifetime, extra);
}

bool CredentialDocumentsApi::signatureHolds(const ApiRequest& request, std::int64_t lifetime,
                                            const std::string& extra) const {
    auto date = request.queryValue("x-goog-date");
    auto expires = request.queryValue("x-goog-expires");
    auto signature = request.queryValue("x-goog-signature");
    if (!date || !expires || !signature || *expires != std::to_string(lifetime)) return false;
    auto issued = documentSignedDateValue(*date);
    if (!issued || clock_() > *issued + lifetime || clock_() < *issued - 60) return false;
    return constantTimeEquals(signatureOf(request.method, request.path, *issued, lifetime, extra), *signature);
}

ApiReply CredentialDocumentsApi::sign(const ApiRequest& request) {
    if (unavailable_) return documentsUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string type = platform::asciiLower(fields.requiredText("content_type", FieldKind::id));
    const auto size = fields.whole("size_bytes", 0, std::int64_t{1} << 50);
    if (!fields.ok()) return fields.refusal();
    if (!size) return invalidField("size_bytes", "\"size_bytes\" is required");
    if (documentTypes().count(type) == 0)
        return documentFieldRefusal(400, "unsupported_type", "content_type", "Upload a PDF or a photo (JPEG, PNG, HEIC or WebP).");
    if (*size < 1) return documentFieldRefusal(400, "empty_file", "size_bytes", "That file is empty.");
    if (*size > kMaxDocumentBytes)
        return documentFieldRefusal(400, "file_too_large", "size_bytes", "That file is over 5 MB. Choose a smaller file.");
    const std::string slotId = toHex(randomBytes(12));
    CredentialUploadSlot slot;
    slot.memberId = request.memberId;
    slot.objectPath = "credential-documents/" + request.memberId + "/" + slotId;
    slot.contentType = type;
    slot.sizeBytes = *size;
    slot.issuedAt = clock_();
    const std::string path = "/credential-documents/" + slotId;
    Json reply{{"object_path", slot.objectPath},
               {"upload_url", storageBaseUrl_() + path + "?" +
                                  signedQuery("PUT", path, uploadLifetime_, documentPutTerms(type, *size))},
               {"headers", Json{{"Content-Type", type}, {"x-goog-content-length-range", documentLengthRange(*size)}}},
               {"expires_at", utcTimestamp(slot.issuedAt + uploadLifetime_)}};
    store_.slots.set(slotId, std::move(slot));
    store_.openSequence("upload:" + slotId);
    return jsonReply(std::move(reply));
}

ApiReply CredentialDocumentsApi::putObject(ApiRequest& request) {
    auto it = store_.slots.find(request.param("slot"));
    if (it == store_.slots.end() || it->second.bytes || it->second.confirmed) return documentSignatureInvalid();
    const CredentialUploadSlot& slot = it->second;
    if (!signatureHolds(request, uploadLifetime_, documentPutTerms(slot.contentType, slot.sizeBytes))) return documentSignatureInvalid();
    auto header = [&](const char* name) {
        auto h = request.headers.find(name);
        return h == request.headers.end() ? std::string() : h->second;
    };
    if (platform::asciiLower(header("content-type")) != slot.contentType ||
        header("x-goog-content-length-range") != documentLengthRange(slot.sizeBytes))
        return errorReply(403, "header_mismatch", "The signed headers were not sent.");
    if (static_cast<std::int64_t>(request.body.size()) != slot.sizeBytes)
        return errorReply(403, "size_mismatch", "The object's size is not the one signed.");
    // Moved, not copied: this runs under the store's lock.
    store_.slots.edit(it->first).bytes = std::make_shared<const std::string>(std::move(request.body));
    return jsonReply(Json::object());
}

ApiReply CredentialDocumentsApi::confirm(const ApiRequest& request) {
    if (unavailable_) return documentsUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string objectPath = fields.requiredText("object_path", FieldKind::id);
    const std::string title = platform::asciiTrim(fields.text("title", FieldKind::title).value_or(""));
    const auto attested = fields.flag("no_patient_info");
    if (!fields.ok()) return fields.refusal();
    if (attested != true)
        return documentFieldRefusal(400, "patient_info_not_ruled_out", "no_patient_info",
                            "Confirm that the document contains no patient information.");
    const std::string* slotId = nullptr;
    for (const auto& [id, slot] : store_.slots)
        if (slot.objectPath == objectPath && slot.memberId == request.memberId) slotId = &id;
    if (slotId == nullptr) return notFound("No such upload.");
    const CredentialUploadSlot& slot = store_.slots.at(*slotId);
    if (slot.confirmed) return errorReply(409, "already_confirmed", "This upload is already a document.");
    if (!slot.bytes) return errorReply(409, "no_bytes", "Nothing was uploaded for this document.");
    CredentialDocument document;
    document.id = "credential-document-" + std::to_string(store_.nextNumber.edit()++) + "-" + toHex(randomBytes(4));
    document.memberId = request.memberId;
    document.slotId = *slotId;
    document.title = title;
    document.contentType = slot.contentType;
    document.bytes = slot.bytes;
    document.createdAt = clock_();
    CredentialUploadSlot& done = store_.slots.edit(*slotId);
    done.confirmed = true;
    done.bytes.reset();
    Json reply{{"document", confirmedDocumentJson(document)}};
    const std::string id = document.id;
    store_.documents.set(id, std::move(document));
    return jsonReply(std::move(reply), 201);
}

ApiReply CredentialDocumentsApi::downloadUrl(const ApiRequest& request) const {
    if (unavailable_) return documentsUnavailable();
    const CredentialDocument* document = store_.documentOf(request.param("id"), request.memberId);
    if (document == nullptr) return notFound();
    const std::int64_t lifetime = std::min(kDownloadLifetime, uploadLifetime_);
    const std::string path = documentFilePath(document->id);
    return jsonReply(Json{{"url", storageBaseUrl_() + path + "?" + signedQuery("GET", path, lifetime, "")},
                          {"expires_at", utcTimestamp(clock_() + lifetime)}});
}

ApiReply CredentialDocumentsApi::getObject(const ApiRequest& request) const {
    if (!signatureHolds(request, std::min(kDownloadLifetime, uploadLifetime_), "")) return documentSignatureInvalid();
    auto it = store_.documents.find(request.param("id"));
    if (it == store_.documents.end() || !it->second.bytes) return notFound();
    ApiReply reply;
    reply.body = *it->second.bytes;
    reply.headers.push_back({"Content-Type", it->second.contentType});
    reply.headers.push_back({"Cache-Control", "private, no-store"});
    return reply;
}

}  // namespace quorvane::devserver

#include "app/views/cases/create/create_case_drafts.h"

#include <nlohmann/json.hpp>

#include <set>

namespace quorvane {

using DraftJson = nlohmann::ordered_json;

namespace {

std::optional<ToothSiteMode> draftSiteMode(const std::string& name) {
    for (ToothSiteMode m : {ToothSiteMode::tooth, ToothSiteMode::quadrant, ToothSiteMode::arch, ToothSiteMode::none})
        if (toothSiteModeName(m) == name) return m;
    return std::nullopt;
}

std::optional<int> draftToothNumber(std::string text) {
    const auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
    if (text.empty() || text.size() > 3) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const int n = std::stoi(text);
    if (n < 1 || n > 32) return std::nullopt;
    return n;
}

}  // namespace

DraftJson siteDraftObject(const ToothSiteSelection& site) {
    DraftJson out = DraftJson::object();
    out["value"] = site.value();
    out["label"] = site.label();
    out["mode"] = std::string(toothSiteModeName(site.mode()));
    out["values"] = site.values();
    return out;
}

std::optional<ToothSiteSelection> siteFromDraftObject(const DraftJson& object) {
    if (!object.is_object()) return std::nullopt;
    auto value = object.find("value");
    auto label = object.find("label");
    auto mode = object.find("mode");
    if (value == object.end() || !value->is_string() || label == object.end() || !label->is_string() ||
        mode == object.end() || !mode->is_string())
        return std::nullopt;
    const std::optional<ToothSiteMode> m = draftSiteMode(mode->get<std::string>());
    if (!m) return std::nullopt;
    if (*m != ToothSiteMode::tooth) return ToothSiteSelection(value->get<std::string>(), label->get<std::string>(), *m);
    std::set<int> teeth;
    if (auto n = draftToothNumber(value->get<std::string>())) teeth.insert(*n);
    if (auto values = object.find("values"); values != object.end() && values->is_array()) {
        for (const DraftJson& v : *values) {
            if (!v.is_string()) continue;
            if (auto n = draftToothNumber(v.get<std::string>())) teeth.insert(*n);
        }
    }
    if (teeth.empty()) return std::nullopt;
    return ToothSiteSelection::teeth(teeth);
}

std::optional<CdtCode> codeFromDraftObject(const DraftJson& object) {
    if (!object.is_object()) return std::nullopt;
    try {
        CdtCode code = CdtCode::fromJson(object);
        if (code.code.empty()) return std::nullopt;
        return code;
    } catch (...) {
        return std::nullopt;
    }
}

std::string missingDraftPhotosMessage(int count) {
    if (count == 1) return "1 photo from your draft is no longer on this device. Add it again.";
    return std::to_string(count) + " photos from your draft are no longer on this device. Add them again.";
}

CaseLeaveTexts caseLeaveTexts(bool draftStored) {
    if (!draftStored)
        return {"Discard this case?", "Your photos and everything you have typed will be lost.", std::nullopt};
    return {"Leave this case?",
            "It is saved as a draft on this device. Keep the draft to pick it up next time, or discard it now.",
            std::string("Keep draft")};
}

}  // namespace quorvane

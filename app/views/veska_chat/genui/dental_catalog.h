#pragma once
// The dental catalog: the one vocabulary of interactive cards Veska may put
// into an answer of the case assistant sheet. Each component is a module of
// its own under components/ that makes its catalog item from the sheet's
// operations; the catalog lists them in their registration order.
#include <gtkmm/widget.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/models/ai/veska_tool.h"
#include "platform/async/future.h"
#include "platform/genui/catalog.h"

namespace quorvane {

// The catalog's identifier, which a surface names; the local backend writes
// the same.
inline constexpr const char* kDentalCatalogId = "com.quorvane.veska.dental.v1";

// What a saved artifact needs to know about the case.
struct ArtifactCaseContext {
    std::string caseId;
    std::optional<std::string> caseTitle;
};

using VeskaPreviewTool =
    std::function<platform::Future<std::optional<VeskaToolProposal>>(std::string tool, nlohmann::ordered_json arguments)>;
using VeskaRunTool = std::function<platform::Future<VeskaToolResult>(
    std::string tool, nlohmann::ordered_json arguments, std::optional<std::string> confirmationToken)>;

// The sheet's operations, in the catalog builder's parameter order.
struct DentalCatalogOperations {
    std::function<ArtifactCaseContext()> caseContext;
    bool deidVerified = false;
    // Given the key of the step the member confirmed; false unless it is the
    // step the live plan waits for.
    std::function<platform::Future<bool>(std::string stepKey)> advanceLivePlan;
    std::function<platform::Future<void>(Gtk::Widget& context)> launchExport;
    VeskaPreviewTool previewTool;
    std::function<void()> showCopiedToast;
    std::function<platform::Future<bool>()> resumeLivePlan;
    VeskaRunTool runTool;
    std::function<platform::Future<bool>(std::string title, std::string body)> saveToCase;
};

platform::genui::Catalog buildDentalCatalog(std::function<ArtifactCaseContext()> caseContext, bool deidVerified,
                                            std::function<platform::Future<bool>(std::string stepKey)> advanceLivePlan,
                                            std::function<platform::Future<void>(Gtk::Widget& context)> launchExport,
                                            VeskaPreviewTool previewTool, std::function<void()> showCopiedToast,
                                            std::function<platform::Future<bool>()> resumeLivePlan,
                                            VeskaRunTool runTool,
                                            std::function<platform::Future<bool>(std::string title, std::string body)>
                                                saveToCase);

// Makes one component's item from the operations.
using DentalItemMaker = platform::genui::CatalogItem (*)(const DentalCatalogOperations& operations);
// The components in registration order.
const std::vector<DentalItemMaker>& dentalCatalogRegistrations();

// Property readers every component shares: texts trimmed, booleans true
// only for true, none for anything missing or ill-typed.
std::string dentalText(const nlohmann::ordered_json& data, const char* key);
std::string dentalTrim(const std::string& text);
std::vector<std::string> dentalTexts(const nlohmann::ordered_json& data, const char* key);
// The trimmed text, none when it is missing or empty.
std::optional<std::string> dentalOptionalText(const nlohmann::ordered_json& data, const char* key);

}  // namespace quorvane

#include "app/models/ai/veska_tool_copy.h"

#include <map>

#include "app/models/ai/veska_json.h"
#include "app/utils/uuid_text.h"

namespace quorvane {

using veska::Json;

namespace {

const std::map<std::string, std::string>& confirmLabels() {
    static const std::map<std::string, std::string> labels{
        {"save_summary_to_case", "Save as comment"},
        {"post_case_comment", "Post comment"},
        {"share_case_to_space", "Share to space"},
        {"unshare_case_from_space", "Remove from space"},
        {"create_case", "Create case"},
        {"update_case", "Save changes"},
        {"tag_case_procedures", "Save tags"},
        {"set_case_treatment_plan", "Save treatment plan"},
        {"set_primary_photo", "Set cover image"},
        {"reorder_case_photos", "Save order"},
        {"join_space", "Join space"},
        {"leave_space", "Leave space"},
        {"request_to_join_space", "Send request"},
        {"decide_join_request", "Save decision"},
        {"change_member_role", "Change role"},
        {"create_subspace", "Create subspace"},
        {"request_new_space", "Send request"},
        {"create_assignment", "Create assignment"},
        {"update_assignment", "Save changes"},
        {"invite_colleague", "Send invite"},
        {"resend_invite", "Send again"},
        {"revoke_invite", "Cancel invite"},
        {"update_my_profile", "Save profile"},
        {"add_my_credential", "Save credential"},
        {"update_my_credential", "Save changes"},
        {"add_my_membership", "Save role"},
        {"transition_my_membership", "Save change"},
        {"set_my_availability", "Save schedule"},
        {"link_my_practice", "Link practice"},
        {"import_practice_from_npi", "Add practice"},
        {"set_primary_location", "Set as primary"},
        {"set_default_watermark", "Save watermark"},
        {"create_event", "Create event"},
        {"follow_colleague", "Follow"},
        {"unfollow_colleague", "Unfollow"},
        {"start_conversation", "Start conversation"},
        {"send_direct_message", "Send message"},
        {"mark_notifications_read", "Mark as read"},
        {"mark_conversation_read", "Mark as read"},
        {"vote_on_roadmap_item", "Save vote"},
        {"report_a_bug", "File bug report"},
        {"request_a_feature", "File request"},
        {"report_content", "Send report"},
        {"remember_about_me", "Remember this"},
        {"forget_about_me", "Forget this"},
    };
    return labels;
}

std::string successLineOf(const std::string& tool) {
    if (tool == "save_summary_to_case") return "Saved to the case.";
    if (tool == "share_case_to_space") return "Shared to the space.";
    if (tool == "invite_colleague") return "Invite sent.";
    return "Done.";
}

std::optional<std::string> firstNonEmpty(const Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto s = veska::stringOf(veska::field(object, key));
        if (!s) continue;
        std::string t = veska::trim(*s);
        if (!t.empty()) return t;
    }
    return std::nullopt;
}

std::string asciiLower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isIdentifierField(const std::string& key) {
    const std::string trimmed = veska::trim(key);
    const std::string lower = asciiLower(trimmed);
    if (lower == "id" || lower == "ids" || lower == "uuid" || endsWith(lower, "_id") || endsWith(lower, "_ids"))
        return true;
    for (const char* tail : {"Id", "Ids"}) {
        const std::string t(tail);
        if (endsWith(trimmed, t) && trimmed.size() > t.size() && isLowerOrDigit(trimmed[trimmed.size() - t.size() - 1]))
            return true;
    }
    return lower.find("token") != std::string::npos;
}

bool isOptionList(const std::string& key, const Json& value) {
    const std::string lower = asciiLower(veska::trim(key));
    if (lower != "candidates" && lower != "options" && lower != "targets" && lower != "choices") return false;
    return value.is_array() && value.size() <= 1;
}

std::optional<std::string> nameOf(const Json& object) {
    return firstNonEmpty(object, {"name", "title", "label", "display_name", "displayName", "spaceName", "space_name"});
}

std::optional<std::string> readable(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_object()) return nameOf(value);
    if (value.is_array()) {
        std::vector<std::string> texts;
        for (const auto& e : value) {
            if (e.is_array()) continue;
            auto t = readable(e);
            if (t && !t->empty()) texts.push_back(*t);
        }
        if (texts.empty()) return std::nullopt;
        std::string out;
        const std::size_t shown = texts.size() <= 3 ? texts.size() : 3;
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) out += ", ";
            out += texts[i];
        }
        if (texts.size() > 3) out += " and " + std::to_string(texts.size() - 3) + " more";
        return out;
    }
    std::string text = VeskaToolCopy::formatFieldValue(value);
    if (isUuidText(text)) return std::nullopt;
    return text;
}

// Runs of "_", "-" and "." become one space.
std::string separatorsToSpaces(const std::string& s) {
    std::string out;
    bool inRun = false;
    for (char c : s) {
        if (c == '_' || c == '-' || c == '.') {
            if (!inRun) out += ' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

std::string upperFirstAscii(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

}  // namespace

std::string VeskaToolCopy::headline(const VeskaToolProposal& proposal) {
    Json merged = proposal.arguments.is_object() ? proposal.arguments : Json::object();
    if (proposal.preview.is_object())
        for (auto it = proposal.preview.begin(); it != proposal.preview.end(); ++it) merged[it.key()] = it.value();
    const std::string& tool = proposal.tool;
    if (tool == "save_summary_to_case") return "Save this summary to the case";
    if (tool == "add_follow_up_reminder") return "Add a follow-up reminder to this case";
    const auto space = firstNonEmpty(merged, {"spaceName", "space_name", "space"});
    if (tool == "share_case_to_space") return space ? "Share this case to " + *space : "Share this case to a space";
    if (tool == "invite_colleague") {
        const auto email = firstNonEmpty(merged, {"email", "inviteeEmail", "invitee_email"});
        if (!email) return "Invite a colleague to a space";
        return "Invite " + *email + (space ? " to " + *space : std::string(" to a space"));
    }
    return humanizeToolName(tool);
}

std::string VeskaToolCopy::confirmLabel(const VeskaToolProposal& proposal) {
    auto it = confirmLabels().find(proposal.tool);
    return it == confirmLabels().end() ? "Confirm" : it->second;
}

std::string VeskaToolCopy::effectLine(const std::optional<std::string>& effect, std::optional<bool> isWrite) {
    if (isWrite == std::optional<bool>(false)) return kReadOnlyEffect;
    if (effect) {
        std::string t = veska::trim(*effect);
        if (!t.empty()) return t;
    }
    return kWriteEffect;
}

std::vector<VeskaPreviewRow> VeskaToolCopy::previewRows(const Json& preview, bool hideOptionLists) {
    std::vector<VeskaPreviewRow> rows;
    if (!preview.is_object()) return rows;
    for (auto it = preview.begin(); it != preview.end(); ++it) {
        if (isIdentifierField(it.key())) continue;
        if (hideOptionLists && isOptionList(it.key(), it.value())) continue;
        auto text = readable(it.value());
        if (!text || text->empty()) continue;
        rows.push_back({humanizeFieldName(it.key()), *text});
    }
    return rows;
}

std::string VeskaToolCopy::resultLine(const VeskaToolResult& result, const VeskaToolProposal& proposal) {
    if (!result.ok) {
        if (!result.error) return "That didn't go through. Try again.";
        const std::string& code = *result.error;
        if (code == "request_failed") return "That didn't go through. Check your connection and try again.";
        if (code == "confirmation_expired" || code == "invalid_confirmation_token")
            return "This action timed out. Ask Veska again to get a fresh one.";
        if (code == "forbidden") return "You don't have permission to do that.";
        if (code == "timed_out") return "That took too long to confirm. Check whether it went through before asking again.";
        if (result.summary) {
            std::string t = veska::trim(*result.summary);
            if (!t.empty()) return t;
        }
        return "That didn't go through. Try again.";
    }
    if (result.summary) {
        std::string t = veska::trim(*result.summary);
        if (!t.empty()) return t;
    }
    return successLineOf(proposal.tool);
}

std::string VeskaToolCopy::humanizeFieldName(const std::string& key) {
    std::string spaced;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0 && isUpperAscii(key[i]) && isLowerOrDigit(key[i - 1])) spaced += ' ';
        spaced += key[i];
    }
    std::string t = asciiLower(veska::trim(separatorsToSpaces(spaced)));
    if (t.empty()) return key;
    return upperFirstAscii(t);
}

std::string VeskaToolCopy::humanizeToolName(const std::string& tool) {
    const std::string spaced = separatorsToSpaces(tool);
    std::vector<std::string> words;
    std::string word;
    std::size_t i = 0;
    const std::string_view view(spaced);
    while (i < view.size()) {
        const std::string_view rest = view.substr(i);
        const std::string_view afterWhite = veska::trimStartView(rest);
        if (afterWhite.size() != rest.size()) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            i += rest.size() - afterWhite.size();
            continue;
        }
        word += view[i];
        ++i;
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return "Run this action";
    std::string out = upperFirstAscii(words[0]);
    for (std::size_t k = 1; k < words.size(); ++k) out += " " + words[k];
    return out;
}

std::string VeskaToolCopy::formatFieldValue(const Json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return veska::trim(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? "Yes" : "No";
    if (value.is_array()) {
        std::string out;
        bool first = true;
        for (const auto& e : value) {
            std::string t = formatFieldValue(e);
            if (t.empty()) continue;
            if (!first) out += ", ";
            out += t;
            first = false;
        }
        return out;
    }
    return value.dump();
}

}  // namespace quorvane

#pragma once
// The caption a case card takes to Instagram, which cannot receive one from
// another application: the member pastes it. Built from the card's title,
// procedure, stage and author, with a few hashtags; sanitised before it is
// copied (dates removed, at most 5 hashtags, no runs of blank lines, at most
// 2200 characters counted as Instagram counts them).
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct InstagramCaption {
    static constexpr std::size_t kMaxLength = 2200;
    static constexpr int kMaxHashtags = 5;

    static std::string build(const std::optional<std::string>& authorLine, const std::optional<std::string>& profileLink,
                             const std::vector<std::string>& procedureLabels,
                             const std::optional<std::string>& stageLabel, const std::string& title,
                             const std::optional<std::string>& secondLine);
    static std::string sanitize(const std::string& text);
    static int hashtagCount(const std::string& text);
    static bool containsDate(const std::string& text);
    static std::string capHashtags(const std::string& text);
    static std::vector<std::string> hashtagsFor(const std::vector<std::string>& labels);
    static std::optional<std::string> hashtagFromLabel(const std::string& label);
    // The text's length in UTF-16 code units, as the caption limit counts.
    static std::size_t lengthOf(const std::string& text);
    // The longest start of `text` at most `units` UTF-16 code units long
    // that ends on a whole character.
    static std::string cutAt(const std::string& text, std::size_t units);
};

}  // namespace quorvane

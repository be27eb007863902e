// The title a caption suggests and the hints of what in it could identify a
// patient, as tables.
#include <glib.h>
#include <gtest/gtest.h>

#include "app/services/import/imported_title.h"

namespace quorvane {
namespace {

using H = ImportedCaptionHint;

TEST(ImportedTitleTest, TheFirstLineWithWordsLeftIsTidied) {
    struct Row {
        std::string caption;
        std::string title;
    } rows[] = {
        {"#smile #implants @dr.lee\nZirconia crown on 19 with bone graft", "Zirconia crown on 19 with bone graft"},
        {"Pt: John Smith implant placement", "implant placement"},
        {"Root canal treatment with @dr.lee", "Root canal treatment"},
        {"Implant case aged", "Implant case"},
        {"Crown prep,", "Crown prep"},
        {"Crown prep -", "Crown prep"},
        {"Crown prep.", "Crown prep."},
        {". Crown prep", "Crown prep"},
        {"(:)\nVeneer case", "Veneer case"},
        {"jane.doe@example.com, j.doe@example.org", ""},
        {"Calcified MB2 on #3 #endo #rootcanal @dr.lee", "Calcified MB2"},
        {"Mrs Smith, 45 y/o, DOB 03/04/1979: crown on 19", "crown on 19"},
        {"Mrs Jane Doe, MRN 123456, bridge 3-5", "bridge 3-5"},
        {"Chart #88213 implant placed 12/03/2024 call 555-123-4567", "implant placed call"},
        {"Veneers for jane.doe@example.com on March 3rd, 2024", "Veneers"},
        {"Aged 62, full arch\nsecond line with Mr Jones", "full arch"},
        {"Crown 45M seen 3/4", "Crown"},
        {"Crown, Mrs Smith, done", "Crown, done"},
        {"#justhashtags @and.mentions", ""},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(importedTitleFromCaption(r.caption), r.title) << r.caption;
}

TEST(ImportedTitleTest, ALongLineIsCutAtAWordAndNeverInsideACharacter) {
    const std::string words = "Full mouth rehabilitation with zirconia crowns on the upper and lower arches after years";
    const std::string cut = importedTitleFromCaption(words);
    EXPECT_EQ(cut, "Full mouth rehabilitation with zirconia crowns on the upper and lower arches");
    struct Row {
        std::string caption;
        long characters;
    } rows[] = {
        {std::string(79, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 80},  // an emoji at the cut
        {std::string(79, 'a') + "\xC3\xA9\xC3\xA9", 80},
        {std::string(200, 'a'), 80},
    };
    for (const Row& r : rows) {
        const std::string title = importedTitleFromCaption(r.caption);
        EXPECT_TRUE(g_utf8_validate(title.c_str(), static_cast<gssize>(title.size()), nullptr)) << r.caption;
        EXPECT_EQ(g_utf8_strlen(title.c_str(), static_cast<gssize>(title.size())), r.characters) << r.caption;
    }
}

TEST(ImportedCaptionHintsTest, WhatACaptionStillHolds) {
    struct Row {
        std::string text;
        std::vector<H> hints;
    } rows[] = {
        {"   ", {}},
        {"Zirconia crown on 19", {}},
        {"@drlee great case", {H::mention}},
        {"great@handle case", {}},
        {"jane.doe@example.com", {H::email}},
        {"Seen on 2024-03-01", {H::date}},
        {"DOB 3/4", {H::date}},
        {"45 y/o crown", {H::age}},
        {"Crown 45M", {H::age}},
        {"call 555-123-4567", {H::phone}},
        {"Our patient loved it", {H::patientWord}},
        {"Mrs Jane Doe, MRN 123456", {H::name, H::chartNumber}},
        {"Pt: John Smith", {H::name, H::patientWord}},
        {"@dr.lee 45 y/o call 555-123-4567", {H::mention, H::age, H::phone}},
    };
    for (const Row& r : rows) EXPECT_EQ(importedCaptionHints(r.text), r.hints) << r.text;
}

TEST(ImportedCaptionHintsTest, TheSentenceJoinsItsLabels) {
    struct Row {
        std::vector<H> hints;
        std::string sentence;
    } rows[] = {
        {{}, ""},
        {{H::email}, "This caption has an email address. Remove anything that could identify a patient."},
        {{H::mention, H::age}, "This caption has an @mention and an age. Remove anything that could identify a patient."},
        {{H::mention, H::age, H::phone},
         "This caption has an @mention, an age and a phone number. Remove anything that could identify a patient."},
        {{H::name, H::chartNumber, H::patientWord},
         "This caption has a name, a chart or record number and the word \"patient\". Remove anything that could "
         "identify a patient."},
    };
    for (const Row& r : rows) EXPECT_EQ(importedCaptionHintSentence(r.hints), r.sentence);
}

}  // namespace
}  // namespace quorvane

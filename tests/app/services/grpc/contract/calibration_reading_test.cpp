#include "app/services/grpc/contract/calibration_reading.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(CalibrationPhotoUrl, UrlThenOriginalThenNothing) {
    vorn::v1::CalibrationPhoto p;
    EXPECT_FALSE(calibrationPhotoUrl(p).has_value());
    (*p.mutable_urls())["medium"] = "https://cdn/m";
    EXPECT_FALSE(calibrationPhotoUrl(p).has_value());
    (*p.mutable_urls())["original"] = "https://cdn/o";
    EXPECT_EQ(calibrationPhotoUrl(p), "https://cdn/o");
    p.set_url("https://cdn/u");
    EXPECT_EQ(calibrationPhotoUrl(p), "https://cdn/u");
    p.set_url("");
    EXPECT_EQ(calibrationPhotoUrl(p), "https://cdn/o");
}

vorn::v1::ExportCalibrationRoundResponse withName(const std::string& name) {
    vorn::v1::ExportCalibrationRoundResponse r;
    r.set_file_name(name);
    return r;
}

TEST(ExportFileName, AnEmptyNameTakesTheDefault) {
    EXPECT_EQ(exportFileName(withName(""), "csv"), "calibration-evidence.csv");
    EXPECT_EQ(exportFileName(withName(""), "pdf"), "calibration-evidence.pdf");
    EXPECT_EQ(exportFileName(withName("round-7.pdf"), "pdf"), "round-7.pdf");
}

TEST(ExportFileName, AProposedNameIsReducedToASafeBaseName) {
    struct Row {
        std::string proposed;
        std::string safe;
    };
    for (const Row& row : std::vector<Row>{
             {"report.pdf", "report.pdf"},
             {"../../.bashrc", "bashrc"},
             {"/etc/passwd", "passwd"},
             {"..\\..\\evil.csv", "evil.csv"},
             {"a/b/c.csv", "c.csv"},
             {"..", ""},
             {".", ""},
             {"...", ""},
             {".hidden.pdf", "hidden.pdf"},
             {"  spaced.pdf  ", "spaced.pdf"},
             {"x..pdf", "x.pdf"},
             {"line\nbreak\t.pdf", "linebreak.pdf"},
             {std::string("nul\0byte.pdf", 12),
              "nul\xEF\xBF\xBD"
              "byte.pdf"},
             {"bell\x07.pdf", "bell.pdf"},
             {"spoof\xE2\x80\xAE"
              "fdp.exe",
              "spooffdp.exe"},
             {"caf\xC3\xA9.pdf", "caf\xC3\xA9.pdf"},
             {"bad\xff.pdf", "bad\xEF\xBF\xBD.pdf"},
             {"c1\xC2\x85.pdf", "c1.pdf"},
             {"dir/", ""},
         })
        EXPECT_EQ(safeFileBaseName(row.proposed), row.safe) << row.proposed;
}

TEST(ExportFileName, UnusableNamesFallBackToTheDefault) {
    EXPECT_EQ(exportFileName(withName("../"), "csv"), "calibration-evidence.csv");
    EXPECT_EQ(exportFileName(withName("\x01\x02"), "pdf"), "calibration-evidence.pdf");
    // A strange format does not make the default unsafe either.
    EXPECT_EQ(exportFileName(withName(""), "../x"), "x");
}

TEST(ExportFileName, LongNamesAreCutKeepingTheExtension) {
    std::string stem(300, 'a');
    auto safe = safeFileBaseName(stem + ".pdf");
    EXPECT_EQ(safe.size(), kMaxExportFileNameBytes);
    EXPECT_EQ(safe.substr(safe.size() - 4), ".pdf");

    // Two-byte characters are never split.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    auto cut = safeFileBaseName(wide + ".csv");
    EXPECT_LE(cut.size(), kMaxExportFileNameBytes);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".csv");
    EXPECT_EQ((cut.size() - 4) % 2, 0u);
    EXPECT_EQ(cut.compare(0, 2, "\xC3\xA9"), 0);
}

}  // namespace
}  // namespace quorvane

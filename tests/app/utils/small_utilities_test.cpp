#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/utils/credentials.h"
#include "app/utils/photo_upload.h"
#include "app/utils/platform_shims.h"
#include "app/utils/semantic_labels.h"
#include "app/utils/system_accounts.h"
#include "app/utils/temporary_files.h"
#include "app/utils/uuid_text.h"
#include "platform/base/ascii.h"

using namespace quorvane;

TEST(PhotoUpload, ResolveUploadMimeType) {
    struct Case {
        std::optional<std::string> type;
        std::optional<std::string> name;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "IMG_0001.PNG", "image/png"},
        {"application/octet-stream", "scan", "image/jpeg"},
        {"  IMAGE/JPG ", std::nullopt, "image/jpeg"},
        {"image/avif", std::nullopt, "image/avif"},
        {"Image/AVIF", "x.png", "image/avif"},
        {std::nullopt, "photo.jpeg", "image/jpeg"},
        {std::nullopt, "photo.tif", "image/tiff"},
        {std::nullopt, "photo.HEIC", "image/heic"},
        {std::nullopt, "photo.", "image/jpeg"},
        {std::nullopt, "photo.xyz", "image/jpeg"},
        {"", "  ", "image/jpeg"},
        {std::nullopt, std::nullopt, "image/jpeg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveUploadMimeType(c.type, c.name), c.expected)
            << c.type.value_or("<none>") << " " << c.name.value_or("<none>");
}

TEST(PhotoUpload, NeutralPhotoName) {
    EXPECT_EQ(neutralPhotoName("image/avif", 3), "photo_3.avif");
    EXPECT_EQ(neutralPhotoName("image/svg+xml"), "photo_1.jpg");
    EXPECT_EQ(neutralPhotoName(std::nullopt), "photo_1.jpg");
    EXPECT_EQ(neutralPhotoName("image/png", 2), "photo_2.png");
    EXPECT_EQ(neutralPhotoName("image/jpg"), "photo_1.jpg");
    EXPECT_EQ(neutralPhotoName("application/octet-stream"), "photo_1.jpg");
    EXPECT_EQ(neutralPhotoName("weird"), "photo_1.jpg");
}

TEST(Credentials, SuffixAndName) {
    EXPECT_EQ(credentialSuffix("dds, m.s., PhD ms"), "DDS, MS, PHD");
    EXPECT_EQ(credentialSuffix("D, ABCDEFG, 123, MD"), "MD");
    EXPECT_EQ(credentialSuffix("DDS MS PHD MD"), "DDS, MS, PHD");
    EXPECT_EQ(credentialSuffix(""), std::nullopt);
    EXPECT_EQ(credentialSuffix(",,, "), std::nullopt);
    EXPECT_EQ(credentialSuffix(std::nullopt), std::nullopt);
    EXPECT_EQ(nameWithCredential("Ana Ruiz", "dds"), "Ana Ruiz, DDS");
    EXPECT_EQ(nameWithCredential("Ana Ruiz", std::nullopt), "Ana Ruiz");
    EXPECT_EQ(nameWithCredential("Ana Ruiz", "x"), "Ana Ruiz");
    EXPECT_EQ(nameWithCredential("", "DDS"), "");
}

TEST(SemanticLabels, CasePhoto) {
    EXPECT_EQ(casePhotoSemanticLabel("  Occlusal view ", 0, 3), "Case photo 1 of 3, Occlusal view");
    EXPECT_EQ(casePhotoSemanticLabel("Occlusal view", 3, 3), "Case photo, Occlusal view");
    EXPECT_EQ(casePhotoSemanticLabel("Occlusal view", -1, 3), "Case photo, Occlusal view");
    EXPECT_EQ(casePhotoSemanticLabel("   ", 1, 3), "Case photo 2 of 3");
    EXPECT_EQ(casePhotoSemanticLabel(std::nullopt, 1, std::nullopt), "Case photo");
}

namespace {
struct Person {
    std::string id;
    std::string name;
};
}  // namespace

TEST(SystemAccounts, AreLeftOutOfPeopleLists) {
    EXPECT_TRUE(isSystemAccountId("d47428a4-e32a-45ae-b5c2-49257e32186a"));
    EXPECT_TRUE(isSystemAccountId("bffca706-7a85-40ad-a29b-8bca37d4d462"));
    EXPECT_FALSE(isSystemAccountId("someone"));
    EXPECT_FALSE(isSystemAccountId(std::nullopt));
    const std::vector<Person> people = {
        {"a", "Ana"}, {"d47428a4-e32a-45ae-b5c2-49257e32186a", "Veska"}, {"b", "Ben"},
        {"bffca706-7a85-40ad-a29b-8bca37d4d462", "System"}, {"c", "Cy"}};
    const auto kept = withoutSystemAccounts(people);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].name, "Ana");
    EXPECT_EQ(kept[1].name, "Ben");
    EXPECT_EQ(kept[2].name, "Cy");
}

TEST(PlatformShims, DesktopAnswers) {
    EXPECT_TRUE(isDesktopPlatform());
    const EdgeInsets in{1, 2, 3, 4};
    EXPECT_EQ(withKeyboardScrollInset(in), in);
    revokeBlobUrl("blob:whatever");
}

TEST(TemporaryFiles, SavesPrivatelyUnderItsOwnName) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 250};
    auto saved = saveBytesToTemporaryFile(bytes, "crop_1.jpg");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "crop_1.jpg");
    EXPECT_EQ(saved->size, 4u);
    std::ifstream in(saved->path, std::ios::binary);
    const std::vector<char> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(back[3]), 250);

    struct stat st {};
    ASSERT_EQ(::stat(saved->path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(temporaryDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing file is never overwritten; a path is never followed.
    EXPECT_FALSE(saveBytesToTemporaryFile(bytes, "crop_1.jpg"));
    EXPECT_FALSE(saveBytesToTemporaryFile(bytes, "../escape.jpg"));
    EXPECT_FALSE(saveBytesToTemporaryFile(bytes, "a/b.jpg"));
    EXPECT_FALSE(saveBytesToTemporaryFile(bytes, ".."));
    EXPECT_FALSE(saveBytesToTemporaryFile(bytes, ""));

    const std::string dir = temporaryDirectory();
    removeTemporaryFiles();
    EXPECT_NE(::stat(dir.c_str(), &st), 0);
}

TEST(TemporaryFiles, NamesInTheSameMicrosecondDiffer) {
    platform::FixedClock clock(platform::DateTime::utc(2024, 1, 1));
    const std::string a = uniqueTemporaryFileName("rotate", clock);
    const std::string b = uniqueTemporaryFileName("rotate", clock);
    EXPECT_NE(a, b);
    const std::string us = std::to_string(platform::DateTime::utc(2024, 1, 1).microsecondsSinceEpoch());
    EXPECT_EQ(a.rfind("rotate_" + us + "_", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".jpg");
}

TEST(UuidText, NewOnesAreCanonicalRandomAndDistinct) {
    const std::string a = quorvane::newUuidText();
    const std::string b = quorvane::newUuidText();
    EXPECT_TRUE(quorvane::isUuidText(a)) << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(a[14], '4') << "version 4";
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos) << "RFC 4122 variant";
    EXPECT_EQ(a, platform::asciiLower(a));
}

// Writes a small Instagram-like download (two ZIP parts, three posts, one
// of them with its images in the second part) into the folder given, for
// trying the import against `make run`.
//   build/bin/instagram_demo_download DIR
#include <cstdio>
#include <filesystem>

#include "tests/app/services/import/instagram_zip_fixtures.h"
#include "tests/platform/image/image_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto parts = quorvane::testing::demoInstagramDownload(quorvane::testing::splitJpeg(1200, 900));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto path = dir / ("instagram-demo-part" + std::to_string(i + 1) + ".zip");
        quorvane::testing::writeFile(path.string(), parts[i]);
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

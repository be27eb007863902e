#include "app/models/photo/picked_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/image/image_jobs.h"

namespace quorvane {

PickedFile PickedFile::onDisk(std::string path, std::optional<std::string> mimeType, std::uint64_t length) {
    return PickedFile{std::move(path), std::move(mimeType), std::nullopt, length};
}

PickedFile PickedFile::inMemory(std::string path, std::vector<std::uint8_t> bytes, std::optional<std::string> mimeType) {
    const std::uint64_t length = bytes.size();
    return PickedFile{std::move(path), std::move(mimeType), std::move(bytes), length};
}

std::string PickedFile::name() const {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::uint8_t> PickedFile::readBytes() const {
    if (bytes) return *bytes;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the file cannot be opened");
    std::vector<std::uint8_t> out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("the file cannot be read");
    return out;
}

platform::Future<std::vector<std::vector<std::uint8_t>>> readPickedFiles(std::vector<PickedFile> files) {
    // Bytes already in memory need no worker.
    if (std::all_of(files.begin(), files.end(), [](const PickedFile& f) { return f.isInMemory(); })) {
        std::vector<std::vector<std::uint8_t>> out;
        out.reserve(files.size());
        for (PickedFile& f : files) out.push_back(std::move(*f.bytes));
        return platform::makeReadyFuture(std::move(out));
    }
    return platform::image::imagingPool().run([files = std::move(files)] {
        std::vector<std::vector<std::uint8_t>> out;
        out.reserve(files.size());
        for (const PickedFile& f : files) out.push_back(f.readBytes());
        return out;
    });
}

platform::Future<std::vector<std::uint8_t>> readPickedFile(PickedFile file) {
    if (file.isInMemory()) return platform::makeReadyFuture(std::move(*file.bytes));
    return platform::image::imagingPool().run([file = std::move(file)] { return file.readBytes(); });
}

}  // namespace quorvane

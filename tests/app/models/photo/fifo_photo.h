#pragma once
// A photo file whose read waits for its writer (a named pipe), and the
// writer waits until the test lets it go: a read on the window's thread
// holds the call that started it until then, so a test can tell where a
// photo is read. The writer goes on its own after 5 s, so a wrong read ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace photo_testing {

class FifoPhoto {
public:
    explicit FifoPhoto(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        char dir[] = "/tmp/fifo-photo-XXXXXX";
        if (::mkdtemp(dir)) dir_ = dir;
        path_ = dir_ + "/camera.jpg";
        made_ = !dir_.empty() && ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_) writer_ = std::thread([this] { write(); });
    }
    ~FifoPhoto() {
        release();
        if (writer_.joinable()) writer_.join();
        ::unlink(path_.c_str());
        if (!dir_.empty()) ::rmdir(dir_.c_str());
    }
    FifoPhoto(const FifoPhoto&) = delete;
    FifoPhoto& operator=(const FifoPhoto&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    // The call under test returned: the writer may go.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    // True once the writer went, whether let go or on its own.
    bool writerWent() const { return went_.load(); }

private:
    void write() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        }
        went_.store(true);
        // Waits for a reader without blocking for good when none comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int fd = -1;
        while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
            fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::size_t off = 0;
        while (off < bytes_.size()) {
            ssize_t n = ::write(fd, bytes_.data() + off, bytes_.size() - off);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    std::vector<std::uint8_t> bytes_;
    std::string dir_;
    std::string path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::atomic<bool> went_{false};
    std::thread writer_;
};

}  // namespace photo_testing

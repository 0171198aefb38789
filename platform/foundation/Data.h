#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The bytes of a whole file, read in one piece.
//
// The buffer always holds `slack` zero bytes after the contents, so that vectorised parsers
// can read a little past the end without a copy.
class Data {
  public:
    static constexpr std::size_t slack = 64;

    // No limit on the size of a file.
    static constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

    // Reads the whole regular file at `path`, as large as it was when opened. Absent when it
    // cannot be opened or read, or is not a regular file (a folder, a pipe, a device): nothing
    // here may block on a pipe without a writer. Absent too when the file holds more than
    // `maxSize` bytes: a file that reports a larger size is refused before anything is read,
    // and one that reports no size (some kernel files never end) is read no further than one
    // byte past the limit.
    static std::optional<Data> contentsOfFile(const char* path, std::size_t maxSize = unlimited);
    static std::optional<Data> contentsOfFile(const std::string& path,
                                              std::size_t maxSize = unlimited) {
        return contentsOfFile(path.c_str(), maxSize);
    }
    static std::optional<Data> contentsOfFile(const std::filesystem::path& path,
                                              std::size_t maxSize = unlimited) {
        return contentsOfFile(path.c_str(), maxSize);
    }

    // The same for a file already open for reading, read from its current offset. The
    // descriptor stays open.
    static std::optional<Data> contentsOfOpenFile(int fd, std::size_t maxSize);

    // The same for files that are nearly always small, one system call cheaper: the first
    // `firstRead` bytes are read without asking the file's size and kind first, and a read that
    // comes back shorter is taken as the whole file, as for a regular file it is. Only a file
    // that fills them is measured and read on as above. So a small file's kind goes unchecked:
    // `fd` must be non-blocking, so that a pipe gives what was written to it, never waiting; a
    // folder gives nothing.
    static std::optional<Data> contentsOfOpenSmallFile(int fd, std::size_t firstRead,
                                                       std::size_t maxSize);

    const char* bytes() const { return storage_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return size_ + slack; }
    std::string_view view() const { return {storage_.get(), size_}; }

  private:
    Data(std::unique_ptr<char[]> storage, std::size_t size)
        : storage_(std::move(storage)), size_(size) {}

    std::unique_ptr<char[]> storage_;
    std::size_t size_ = 0;
};

}  // namespace foundation

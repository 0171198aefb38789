// Feeds arbitrary bytes, as an image file, to the thumbnailer: it must give a bounded bitmap
// or nothing, and never crash or hang.
#include "platform/imaging/QuietStandardError.h"
#include "platform/imaging/Thumbnail.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The file each input is written to, removed when the fuzzer exits.
struct ScratchFile {
    ScratchFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrinel-thumbnail-fuzz-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        path = pattern;
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

// libFuzzer reports a crash, a leak or an out-of-memory on standard error, from whichever thread
// notices it, often while a picture decodes: it must not go where decoder chatter goes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    imaging::QuietStandardError::keepFromNowOn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    const std::filesystem::path& file = scratch.path;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    // A small box keeps each run quick; the first input byte varies it a little.
    int box = 16 + (size > 0 ? data[0] % 48 : 0);
    auto bitmap = imaging::thumbnail(file, box);
    if (bitmap &&
        (bitmap->width < 1 || bitmap->height < 1 || bitmap->width > box || bitmap->height > box ||
         bitmap->pixels.size() !=
             static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(bitmap->height))) {
        std::abort();
    }
    return 0;
}

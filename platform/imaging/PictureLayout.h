#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace imaging {

// Reads up to `size` bytes at `offset` into `buffer`, as pread(2) does: the count read, short at
// the end of the file, or -1.
using ReadAt = std::function<std::int64_t(void* buffer, std::int64_t size, std::int64_t offset)>;

// A run of bytes of the file, and where it starts in what the decoder is shown.
struct KeptSpan {
    std::int64_t fileOffset = 0;
    std::int64_t length = 0;
    std::int64_t shownOffset = 0;
};

// What a picture file's structure says about decoding it, learnt from its headers alone, before
// any decoder runs. Only the formats whose cost depends on more than the picture's size are
// looked into; for the others the defaults hold.
struct PictureLayout {
    // The decoder can produce a reduced picture directly, holding only a few rows at a time:
    // baseline JPEG (scaled inverse DCT) and lossy WebP without alpha or animation (scaled
    // output). Every other picture is decoded at full size, and some held whole in memory.
    bool shrinksOnLoad = false;
    // Bytes per pixel of the full-size buffers the decoder itself keeps, when more than the
    // decoded picture's own: a progressive JPEG keeps every DCT coefficient (two bytes each per
    // component), GIF and animated WebP compose frames on a whole RGBA canvas. Zero otherwise.
    int workingBytesPerPixel = 0;
    // The decoder reports a picture it could decode only in part as a mere warning, and fills
    // the rest in: libjpeg, on a scan cut short by an early marker (an end marker appended to
    // a truncated file, say). Its warnings then count as damage.
    bool warningsMeanDamage = false;
    // The parts of the file the decoder is shown, in order. PNG text chunks are left out: a
    // thumbnail shows none of them, and a few kilobytes of compressed text inflate to
    // gigabytes. Empty when the file is shown whole.
    std::vector<KeptSpan> kept;
    // The file's own structure breaks before its end (a PNG chunk running past the end of the
    // file, or no end chunk): what follows is the decoder's guess, and libpng was seen to spend
    // gigabytes on a few hundred such bytes. Such a picture is damaged, and absent.
    bool broken = false;
};

PictureLayout inspectPicture(const ReadAt& read, std::int64_t length);

}  // namespace imaging

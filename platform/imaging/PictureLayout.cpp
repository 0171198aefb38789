#include "platform/imaging/PictureLayout.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace imaging {
namespace {

// Reads through a window of the file, so that walking thousands of small chunk headers costs a
// few large reads rather than a system call each.
class WindowedReader {
  public:
    WindowedReader(const ReadAt& read, std::int64_t length) : read_(read), length_(length) {}

    // Copies `size` bytes at `offset` into `out`; false when the file holds fewer.
    bool get(std::int64_t offset, void* out, std::int64_t size) {
        if (offset < 0 || size < 0 || size > static_cast<std::int64_t>(window_.size()) ||
            offset > length_ - size) {
            return false;
        }
        if (offset < start_ || offset + size > start_ + filled_) {
            std::int64_t count = read_(window_.data(), window_.size(), offset);
            if (count < size) {
                filled_ = 0;
                return false;
            }
            start_ = offset;
            filled_ = count;
        }
        std::memcpy(out, window_.data() + (offset - start_), static_cast<std::size_t>(size));
        return true;
    }

    std::int64_t length() const { return length_; }
    const ReadAt& reader() const { return read_; }

  private:
    const ReadAt& read_;
    std::int64_t length_;
    std::array<unsigned char, 1 << 16> window_{};
    std::int64_t start_ = 0;
    std::int64_t filled_ = 0;
};

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint32_t bigEndian16(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 8 | bytes[1];
}

bool startsWith(const unsigned char* bytes, std::string_view prefix) {
    return std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

// An embedded colour profile far larger than any real one (they run to a few hundred
// kilobytes) is dropped, and the picture taken as sRGB.
constexpr std::int64_t maxProfileBytes = 8 << 20;

// Whether the zlib stream of a PNG iCCP chunk, `length` bytes at `offset`, inflates to more than
// maxProfileBytes. Inflated into a small scratch buffer and counted, so the check costs at most
// the limit's worth of inflating and no memory.
bool profileTooLarge(const ReadAt& read, std::int64_t offset, std::int64_t length) {
    if (length > maxProfileBytes) {
        return true;
    }
    std::vector<unsigned char> chunk(static_cast<std::size_t>(length));
    if (read(chunk.data(), length, offset) != length) {
        return false;  // the decoder finds the damage itself
    }
    auto nul = std::find(chunk.begin(), chunk.begin() + std::min<std::int64_t>(length, 81), 0);
    if (nul == chunk.end() || chunk.end() - nul < 2) {
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = &*(nul + 2);
    stream.avail_in = static_cast<uInt>(chunk.end() - (nul + 2));
    std::array<unsigned char, 1 << 16> scratch{};
    std::int64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= maxProfileBytes) {
        stream.next_out = scratch.data();
        stream.avail_out = scratch.size();
        status = inflate(&stream, Z_NO_FLUSH);
        total += static_cast<std::int64_t>(scratch.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            break;
        }
    }
    inflateEnd(&stream);
    return total > maxProfileBytes;
}

struct HiddenRange {
    std::int64_t begin;
    std::int64_t end;
};

std::vector<KeptSpan> keptAround(const std::vector<HiddenRange>& hidden, std::int64_t length) {
    std::vector<KeptSpan> kept;
    if (hidden.empty()) {
        return kept;
    }
    std::int64_t next = 0;
    std::int64_t shown = 0;
    auto keep = [&](std::int64_t end) {
        if (end > next) {
            kept.push_back({next, end - next, shown});
            shown += end - next;
        }
    };
    for (const HiddenRange& range : hidden) {
        keep(range.begin);
        next = range.end;
    }
    keep(length);
    return kept;
}

// Every chunk is walked, those after the image data included: the decoder reads them too.
// The walk stops where the structure breaks, and leaves the rest for the decoder to reject.
PictureLayout inspectPng(WindowedReader& file) {
    PictureLayout layout;
    std::vector<HiddenRange> hidden;
    std::int64_t offset = 8;
    bool ended = false;
    std::array<unsigned char, 8> header{};
    while (file.get(offset, header.data(), header.size())) {
        std::int64_t length = bigEndian32(header.data());
        std::int64_t next = offset + 12 + length;
        if (length > 0x7fffffff || next > file.length()) {
            layout.broken = true;
            break;
        }
        const unsigned char* type = header.data() + 4;
        if (startsWith(type, "tEXt") || startsWith(type, "zTXt") || startsWith(type, "iTXt") ||
            (startsWith(type, "iCCP") && profileTooLarge(file.reader(), offset + 8, length))) {
            hidden.push_back({offset, next});
        }
        if (startsWith(type, "IEND")) {
            ended = true;
            break;
        }
        offset = next;
    }
    layout.broken = layout.broken || !ended;
    layout.kept = keptAround(hidden, file.length());
    return layout;
}

bool isStartOfFrame(unsigned marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// A baseline JPEG is decoded a band of rows at a time, at the reduced scale. A progressive
// one, or one whose first scan leaves out some components, needs every coefficient of the
// picture before the first row comes out.
PictureLayout inspectJpeg(WindowedReader& file) {
    PictureLayout layout;
    layout.warningsMeanDamage = true;
    std::int64_t offset = 2;
    bool progressive = false;
    std::uint32_t components = 0;
    std::array<unsigned char, 10> segment{};
    for (;;) {
        unsigned char byte = 0;
        if (!file.get(offset, &byte, 1) || byte != 0xff) {
            return layout;
        }
        while (byte == 0xff) {
            if (!file.get(++offset, &byte, 1)) {
                return layout;
            }
        }
        unsigned marker = byte;
        ++offset;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            continue;  // markers without a segment
        }
        if (marker == 0xd9 || !file.get(offset, segment.data(), 3)) {
            return layout;
        }
        if (isStartOfFrame(marker)) {
            if (!file.get(offset, segment.data(), 8)) {
                return layout;
            }
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            components = segment[7];
        } else if (marker == 0xda) {
            std::uint32_t scanComponents = segment[2];
            bool wholeImageBuffered = progressive || scanComponents < components;
            layout.shrinksOnLoad = components != 0 && !wholeImageBuffered;
            layout.workingBytesPerPixel =
                wholeImageBuffered ? static_cast<int>(2 * std::max(components, 1u)) : 0;
            return layout;
        }
        offset += bigEndian16(segment.data());
    }
}

// Lossy WebP is scaled while it is decoded. Lossless WebP keeps its whole ARGB picture, lossy
// WebP with alpha its whole alpha plane, and an animation its whole canvas.
PictureLayout inspectWebp(WindowedReader& file) {
    PictureLayout layout;
    layout.workingBytesPerPixel = 4;
    std::array<unsigned char, 9> chunk{};
    std::int64_t offset = 12;
    bool alpha = false;
    while (file.get(offset, chunk.data(), chunk.size())) {
        const unsigned char* type = chunk.data();
        std::int64_t size =
            chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<std::int64_t>(chunk[7]) << 24;
        if (startsWith(type, "VP8X")) {
            if ((chunk[8] & 0x02) != 0) {
                return layout;
            }
        } else if (startsWith(type, "ALPH")) {
            alpha = true;
        } else if (startsWith(type, "VP8L")) {
            return layout;
        } else if (startsWith(type, "VP8 ")) {
            if (!alpha) {
                layout.shrinksOnLoad = true;
                layout.workingBytesPerPixel = 0;
            }
            return layout;
        }
        offset += 8 + size + (size & 1);
    }
    return layout;
}

}  // namespace

PictureLayout inspectPicture(const ReadAt& read, std::int64_t length) {
    WindowedReader file(read, length);
    std::array<unsigned char, 16> start{};
    if (!file.get(0, start.data(), start.size())) {
        return {};
    }
    if (startsWith(start.data(), "\x89PNG\r\n\x1a\n")) {
        return inspectPng(file);
    }
    if (start[0] == 0xff && start[1] == 0xd8) {
        return inspectJpeg(file);
    }
    if (startsWith(start.data(), "GIF8")) {
        PictureLayout layout;
        layout.workingBytesPerPixel = 4;
        return layout;
    }
    if (startsWith(start.data(), "RIFF") && startsWith(start.data() + 8, "WEBP")) {
        return inspectWebp(file);
    }
    return {};
}

}  // namespace imaging

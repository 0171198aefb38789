/*
 * Builds picture files byte by byte, or with the encoders of libjpeg, libwebp and libheif, and
 * returns each as a string of raw bytes. The PNG builders share one path: pngHeader starts the
 * file, deflateRepeated makes the compressed data at the size rawPngSize works out, and
 * appendPngChunk frames it. The JPEG builders go through encodeJpeg, and some then edit its
 * output. The GIF and WebP builders write their own containers, with LzwWriter packing the GIF
 * codes. Noise comes from fixed seeds, so it is the same on every run.
 */
#include "tests/support/HostileImages.h"

#include <jpeglib.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace testsupport::hostile {
namespace {

// Shifting from 24 down to 0 puts the highest byte first, the order PNG and the zlib checksum
// need: 784 (0x310) becomes 00 00 03 10.
void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// Writes just the low `bytes` bytes, lowest first, so the value must fit in them: 300 in two bytes
// is 2c 01.
void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// zlib data of `size` copies of `fill`, made without compressing them all: one megabyte is
// compressed with a full flush, which makes the compressed block independent of what came
// before, and that block is repeated. A stream of gigabytes costs milliseconds to make.
std::string deflateRepeated(std::size_t size, char fill = 0) {
    const std::vector<unsigned char> piece(1 << 20, static_cast<unsigned char>(fill));
    // Negative window bits ask for raw deflate, without zlib header or checksum, so that several
    // outputs can be joined inside one hand-written wrapper. The 64 spare bytes give the single
    // deflate call room beyond deflateBound.
    auto compress = [](const unsigned char* data, std::size_t length, int flush) {
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&stream, length) + 64, '\0');
        stream.next_in = const_cast<unsigned char*>(data);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    };
    // For 3,000,000 bytes, `whole` is 2 and `rest` is 902,848. The full flush also ends the block
    // on a byte boundary, which is what lets it be appended as plain bytes.
    std::size_t whole = size / piece.size();
    std::size_t rest = size % piece.size();
    std::string block = compress(piece.data(), piece.size(), Z_FULL_FLUSH);
    uLong pieceSum = adler32(1, piece.data(), static_cast<uInt>(piece.size()));
    uLong sum = 1;
    std::string out = "\x78\xda";
    for (std::size_t i = 0; i < whole; ++i) {
        out += block;
        // The checksum is over the uncompressed bytes, but they need not be read again: the sum of
        // two joined runs follows from their two sums and the length of the second.
        sum = adler32_combine(sum, pieceSum, static_cast<z_off_t>(piece.size()));
    }
    // Needed even when `rest` is 0, because Z_FINISH writes the final block that ends the stream.
    out += compress(piece.data(), rest, Z_FINISH);
    sum = adler32_combine(sum, adler32(1, piece.data(), static_cast<uInt>(rest)),
                          static_cast<z_off_t>(rest));
    appendBigEndian32(out, static_cast<std::uint32_t>(sum));
    return out;
}

// The length counts the data alone while the CRC covers type and data, so those two are joined
// first. `type` must point to at least four characters.
void appendPngChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    appendBigEndian32(
        png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                              static_cast<uInt>(body.size()))));
}

// Returns the signature and a 13-byte IHDR. The image data added later must be sized by rawPngSize
// with the same four values, or it will not match what is declared here.
std::string pngHeader(int width, int height, int bitDepth, bool interlaced) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    appendBigEndian32(ihdr, static_cast<std::uint32_t>(width));
    appendBigEndian32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += static_cast<char>(bitDepth);
    ihdr += '\x02';  // RGB
    ihdr += '\x00';
    ihdr += '\x00';
    ihdr += interlaced ? '\x01' : '\x00';
    appendPngChunk(png, "IHDR", ihdr);
    return png;
}

// Bytes of filtered scanlines (a filter byte before each row) of an RGB picture.
std::size_t rawPngSize(int width, int height, int bitDepth, bool interlaced) {
    // Works in 64 bits so that the product for a large picture does not overflow an int. Sixteen
    // rows of 16 pixels at 8 bits take 16 x (1 + 48) = 784 bytes. An empty pass has no rows, so it
    // adds no filter bytes either.
    auto rows = [&](std::int64_t w, std::int64_t h) -> std::size_t {
        if (w == 0 || h == 0) {
            return 0;
        }
        return static_cast<std::size_t>(h * (1 + w * 3 * bitDepth / 8));
    };
    if (!interlaced) {
        return rows(width, height);
    }
    struct Pass {
        int x, y, dx, dy;
    };
    // The seven Adam7 passes: first column and row, then the step across and down.
    constexpr std::array<Pass, 7> passes{{{0, 0, 8, 8},
                                          {4, 0, 8, 8},
                                          {0, 4, 4, 8},
                                          {2, 0, 4, 4},
                                          {0, 2, 2, 4},
                                          {1, 0, 2, 2},
                                          {0, 1, 1, 2}}};
    std::size_t total = 0;
    for (const Pass& pass : passes) {
        // Rounds up, so a partly covered step still counts: with width 16 the pass starting at
        // column 4 has (16 - 4 + 7) / 8 = 2 columns. A 16x16 picture at 8 bits totals 798 bytes,
        // 14 more than without interlacing, because the passes have 30 rows between them instead
        // of 16.
        std::int64_t w = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
        std::int64_t h = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
        total += rows(w, h);
    }
    return total;
}

struct JpegSettings {
    int width;
    int height;
    bool progressive;
    bool noise;
};

// Feeds libjpeg one row at a time from a single buffer; without noise the samples stay at 128, a
// flat grey. The standard error manager exits the process on a fatal error, so there is no error
// path here.
std::string encodeJpeg(const JpegSettings& settings) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(settings.width);
    cinfo.image_height = static_cast<JDIMENSION>(settings.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before this call; quality and
    // progression adjust the defaults and so come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (settings.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::mt19937 random(7);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(settings.width) * 3, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        if (settings.noise) {
            for (auto& sample : row) {
                sample = static_cast<JSAMPLE>(random() & 0xff);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing writes out the last bytes and sets the final `buffer` and `size`, so the copy must
    // follow it. The memory belongs to the caller and is not released by jpeg_destroy_compress,
    // hence the separate free.
    jpeg_finish_compress(&cinfo);
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return jpeg;
}

// The chunk that follows the 12-byte RIFF header of a simple WebP file, padding included.
std::string webpFirstChunk(const std::string& file) {
    // Bytes 16 to 19 hold the chunk's size, lowest byte first; they go through unsigned char so
    // that values above 127 are not sign-extended. The size leaves out the 8-byte chunk header and
    // the padding: a size of 13 yields 8 + 13 + 1 = 22 bytes.
    std::uint32_t size = static_cast<unsigned char>(file[16]) |
                         static_cast<unsigned char>(file[17]) << 8 |
                         static_cast<unsigned char>(file[18]) << 16 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(file[19])) << 24;
    return file.substr(12, 8 + size + (size & 1));
}

// `jpeg` with the frame header that starts with `marker` changed to declare another size.
std::string declaring(std::string jpeg, const char* marker, int width, int height) {
    // The length is given so that just the two marker bytes are matched. Both sizes are stored in
    // 16 bits, high byte first: 20000 becomes 4e 20.
    std::size_t frame = jpeg.find(marker, 0, 2);
    if (frame == std::string::npos) {
        throw std::runtime_error("no frame header");
    }
    // marker, length (2), precision (1), then height and width
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xff);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xff);
    return jpeg;
}

// Packs GIF LZW codes (minimum code size 2) least significant bit first, widening them as a
// decoder does: one bit more once the table it builds reaches the next power of two.
class LzwWriter {
  public:
    // Adds the code above the bits still waiting, then moves out whole bytes. The width changes
    // after the code is written, so it applies from the next code on.
    void put(int code) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += width_;
        while (count_ >= 8) {
            out_ += static_cast<char>(bits_ & 0xff);
            bits_ >>= 8;
            count_ -= 8;
        }
        // A clear code resets the table: codes 0 to 3 are colours, 4 is clear and 5 is end, so new
        // entries start at 6 and codes are 3 bits wide again.
        if (code == 4) {
            width_ = 3;
            next_ = 6;
            afterClear_ = true;
            return;
        }
        // The first code after a clear adds no table entry, as there is no earlier code to extend.
        // After 4, 0, 6, 7 `next_` is 8, so the following code takes 4 bits. Width stops at 12
        // bits and the table at 4096 entries.
        if (!afterClear_ && next_ < 4096) {
            ++next_;
            if (next_ == (1 << width_) && width_ < 12) {
                ++width_;
            }
        }
        afterClear_ = false;
    }
    // Pads the last partial byte with zero bits. It leaves the pending bits in place, so call it
    // once, after the last code.
    std::string finish() {
        if (count_ > 0) {
            out_ += static_cast<char>(bits_ & 0xff);
        }
        return out_;
    }

  private:
    std::string out_;
    // Bits not yet written out, lowest first; fewer than eight remain after each put.
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int width_ = 3;
    int next_ = 6;
    bool afterClear_ = true;
};

}  // namespace

std::string pngWithCompressedText(int chunks, std::size_t textBytes) {
    std::string png = pngHeader(16, 16, 8, false);
    // Compressed once and copied into each chunk, so the cost of making the file does not include
    // inflating or recompressing the text per chunk.
    std::string compressed = deflateRepeated(textBytes, 'a');
    for (int i = 0; i < chunks; ++i) {
        // keyword, its terminator, compression method 0, then the text
        std::string data = "Comment" + std::to_string(i) + std::string(2, '\0') + compressed;
        appendPngChunk(png, "zTXt", data);
    }
    appendPngChunk(png, "IDAT", deflateRepeated(rawPngSize(16, 16, 8, false)));
    appendPngChunk(png, "IEND", "");
    return png;
}

std::string blackPng(int width, int height, int bitDepth, bool interlaced) {
    std::string png = pngHeader(width, height, bitDepth, interlaced);
    // Zero bytes serve as both the filter type "none" and black samples, so one repeated value
    // describes the whole picture.
    appendPngChunk(png, "IDAT", deflateRepeated(rawPngSize(width, height, bitDepth, interlaced)));
    appendPngChunk(png, "IEND", "");
    return png;
}

std::string greyJpeg(int width, int height, bool progressive) {
    return encodeJpeg({width, height, progressive, false});
}

// Changes just the four size bytes of the frame header; the 16x16 scan stays as encoded. The
// marker must suit the encoding: ff c0 starts a baseline frame, ff c2 a progressive one.
std::string baselineJpegDeclaring(int width, int height) {
    return declaring(encodeJpeg({16, 16, false, true}), "\xff\xc0", width, height);
}

std::string progressiveJpegDeclaring(int width, int height) {
    return declaring(encodeJpeg({16, 16, true, true}), "\xff\xc2", width, height);
}

std::string jpegCutShortWithEndMarker() {
    std::string jpeg = encodeJpeg({256, 256, false, true});
    // ff da starts the scan. With the scan at 600 in a file of 100,600 bytes, 50,600 bytes are
    // kept, so all the headers and tables before it survive.
    std::size_t scan = jpeg.find("\xff\xda");
    jpeg.resize(scan + (jpeg.size() - scan) / 2);
    return jpeg + "\xff\xd9";
}

std::string gifOfOneColour(int width, int height) {
    std::string gif = "GIF89a";
    appendLittleEndian(gif, static_cast<std::uint32_t>(width), 2);
    appendLittleEndian(gif, static_cast<std::uint32_t>(height), 2);
    gif += std::string("\x81\x00\x00", 3);  // a global table of four colours
    gif += std::string("\xff\x00\x00\x00\x00\xff\x00\xff\x00\xff\xff\xff", 12);
    gif += '\x2c';
    appendLittleEndian(gif, 0, 4);  // at 0,0
    appendLittleEndian(gif, static_cast<std::uint32_t>(width), 2);
    appendLittleEndian(gif, static_cast<std::uint32_t>(height), 2);
    gif += '\0';

    // LZW codes for a run of colour 0: after the clear code each code stands for one pixel
    // more than the one before, until the table is full; then the longest code is repeated
    // (a decoder keeps a full table until the next clear code).
    LzwWriter lzw;
    std::int64_t left = std::int64_t{width} * height;
    lzw.put(4);  // clear
    lzw.put(0);
    left -= 1;
    // Code 6 stands for 2 pixels, 7 for 3, and so on: `code` covers code - 4. For 4x4 pixels the
    // codes 0, 6, 7, 8, 9 cover 1 + 2 + 3 + 4 + 5 = 15, leaving one.
    for (int code = 6; code <= 4095 && left >= code - 4; ++code) {
        lzw.put(code);
        left -= code - 4;
    }
    while (left >= 4091) {
        lzw.put(4095);
        left -= 4091;
    }
    // The remainder is shorter than the run the loop stopped at, so its code is already in the
    // table; a single pixel is colour 0 itself.
    if (left >= 2) {
        lzw.put(static_cast<int>(left) + 4);
    } else if (left == 1) {
        lzw.put(0);
    }
    lzw.put(5);  // end
    std::string data = lzw.finish();

    gif += '\x02';  // minimum code size
    // GIF data comes in blocks of at most 255 bytes, each led by its length; the zero byte after
    // the loop ends them.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::string block = data.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += std::string("\x00\x3b", 2);
    return gif;
}

std::string animatedWebpWithCanvas(int width, int height) {
    std::array<std::uint8_t, 4> pixel{255, 0, 0, 255};
    std::uint8_t* encoded = nullptr;
    std::size_t encodedSize = WebPEncodeLosslessRGBA(pixel.data(), 1, 1, 4, &encoded);
    std::string frameFile(reinterpret_cast<char*>(encoded), encodedSize);
    WebPFree(encoded);
    // Takes the picture chunk without its RIFF header, since it is placed inside each animation
    // frame below.
    std::string bitstream = webpFirstChunk(frameFile);

    std::string body = "WEBP";
    body += "VP8X";
    appendLittleEndian(body, 10, 4);
    body += '\x12';  // animation and alpha
    body += std::string(3, '\0');
    // The canvas is stored as size minus one in 24 bits, so both sizes must be at least 1.
    appendLittleEndian(body, static_cast<std::uint32_t>(width - 1), 3);
    appendLittleEndian(body, static_cast<std::uint32_t>(height - 1), 3);
    body += "ANIM";
    appendLittleEndian(body, 6, 4);
    body += std::string(6, '\0');
    for (int frame = 0; frame < 2; ++frame) {
        std::string anmf;
        appendLittleEndian(anmf, 0, 3);  // x / 2
        appendLittleEndian(anmf, 0, 3);  // y / 2
        appendLittleEndian(anmf, 0, 3);  // width - 1
        appendLittleEndian(anmf, 0, 3);  // height - 1
        appendLittleEndian(anmf, 100, 3);
        anmf += '\0';
        anmf += bitstream;
        body += "ANMF";
        // The size is even, 16 bytes of frame fields plus an already padded chunk, so no padding
        // byte follows.
        appendLittleEndian(body, static_cast<std::uint32_t>(anmf.size()), 4);
        body += anmf;
    }
    std::string file = "RIFF";
    // The RIFF size counts all that follows it, "WEBP" included.
    appendLittleEndian(file, static_cast<std::uint32_t>(body.size()), 4);
    return file + body;
}

std::optional<std::string> damagedAvif() {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_AV1, &encoder).code !=
        heif_error_Ok) {
        heif_context_free(context);
        return std::nullopt;
    }
    heif_image* image = nullptr;
    heif_image_create(64, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 64, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    std::mt19937 random(11);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64 * 3; ++x) {
            // Rows are `stride` bytes apart, which may be more than the 192 bytes of pixels in
            // each.
            plane[y * stride + x] = static_cast<std::uint8_t>(random() & 0xff);
        }
    }
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    heif_encoder_release(encoder);
    heif_image_release(image);

    heif_writer writer{};
    writer.writer_api_version = 1;
    // libheif hands over the encoded bytes through this callback; `out` is the string passed to
    // heif_context_write.
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    std::string avif;
    heif_context_write(context, &writer, &avif);
    heif_context_free(context);

    // Noise over the start of the coded picture; the boxes around it stay intact.
    std::size_t media = avif.find("mdat");
    // The 4-byte name and 16 bytes of content must be there before they are overwritten; otherwise
    // the result is nullopt, as it is without an encoder.
    if (media == std::string::npos || avif.size() < media + 20) {
        return std::nullopt;
    }
    for (std::size_t i = media + 4; i < media + 20; ++i) {
        avif[i] = static_cast<char>(random() & 0xff);
    }
    return avif;
}

}  // namespace testsupport::hostile

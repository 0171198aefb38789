/*
 * Gives the imaging tests their input pictures, expected-value tables and pixel measurements, and
 * captures standard error. Pictures are produced by writePng, which deflates rows as they are
 * filled and wraps the result in PNG chunks with the helpers above it. The pixel readers take
 * bitmaps of 32-bit premultiplied words in host byte order. StderrCapture redirects descriptor 2
 * to a temporary file until finish or the destructor puts it back.
 */
#include "tests/platform/imaging/TestImages.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace imagingtest {
namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xff));
    }
}

// A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data, hence the joined body.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    out += body;
    auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Deflates `input` into `out`; `flush` is Z_NO_FLUSH or Z_FINISH.
void deflateInto(z_stream& stream, const std::uint8_t* input, std::size_t size, int flush,
                 std::string& out) {
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(size);
    unsigned char buffer[65536];
    // A completely filled buffer may mean that more output is pending, so deflate is called again
    // until it leaves room. If nothing was pending, that extra call reports Z_BUF_ERROR, which is
    // harmless; only Z_STREAM_ERROR is thrown.
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        if (::deflate(&stream, flush) == Z_STREAM_ERROR) {
            throw std::runtime_error("deflate failed");
        }
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
}

}  // namespace

std::filesystem::path testData(const std::string& relative) {
    return std::filesystem::path(TAVRINEL_TESTDATA_DIR) / relative;
}

// Cells are keyed by column name. Blank lines are skipped, fields beyond the header are dropped,
// and a short line leaves its last columns out of the map, so at() on them throws.
std::vector<TableRow> readTable(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        // The text after the last tab is a field too, even when empty: "a\t" gives "a" and "".
        fields.push_back(line.substr(start));
        return fields;
    };
    std::string line;
    std::getline(in, line);
    std::vector<std::string> columns = split(line);
    std::vector<TableRow> rows;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields = split(line);
        TableRow row;
        for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
            row[columns[i]] = fields[i];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void writePng(const std::filesystem::path& path, const PngSpec& spec,
              const std::function<void(int, std::vector<std::uint8_t>&)>& fillRow) {
    int channels = spec.colourType == 6 ? 4 : spec.colourType == 2 ? 3 : 1;
    // Rows are padded to whole bytes: 10 grey pixels of one bit need (10 + 7) / 8 = 2 bytes. The
    // cast comes first so that the product is computed in size_t.
    std::size_t rowBytes =
        (static_cast<std::size_t>(spec.width) * channels * spec.bitDepth + 7) / 8;

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(spec.width));
    appendBigEndian(header, static_cast<std::uint32_t>(spec.height));
    // The three zeros select deflate, the standard filter set and no interlacing. A braced list
    // appends them as real bytes, where a string literal would end at the first.
    header += {static_cast<char>(spec.bitDepth), static_cast<char>(spec.colourType), 0, 0, 0};

    z_stream stream{};
    if (::deflateInit(&stream, Z_BEST_SPEED) != Z_OK) {
        throw std::runtime_error("deflateInit failed");
    }
    std::string compressed;
    // One buffer serves every row, so fillRow finds the previous row's bytes in it and must
    // overwrite whatever should change.
    std::vector<std::uint8_t> row(rowBytes);
    const std::uint8_t noFilter = 0;
    for (int y = 0; y < spec.height; ++y) {
        fillRow(y, row);
        // Each PNG row is preceded by a filter byte; 0 means the bytes are stored as they are.
        deflateInto(stream, &noFilter, 1, Z_NO_FLUSH, compressed);
        deflateInto(stream, row.data(), row.size(), Z_NO_FLUSH, compressed);
    }
    // Z_FINISH drains what deflate still holds and writes the stream's trailer; without it the
    // image data would be incomplete.
    deflateInto(stream, nullptr, 0, Z_FINISH, compressed);
    ::deflateEnd(&stream);

    std::string file = "\x89PNG\r\n\x1a\n";
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", compressed);
    appendChunk(file, "IEND", "");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeSolidPng(const std::filesystem::path& path, int width, int height, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue) {
    // Colour type 2 at 8 bits makes the row exactly three bytes per pixel, so steps of 3 never
    // pass its end.
    writePng(path, {width, height, 2, 8}, [&](int, std::vector<std::uint8_t>& row) {
        for (std::size_t i = 0; i < row.size(); i += 3) {
            row[i] = red;
            row[i + 1] = green;
            row[i + 2] = blue;
        }
    });
}

void copyTruncated(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::size_t size) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A source shorter than `size` is copied whole, without zero padding.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double meanAbsoluteDifference(const imaging::Bitmap& a, const imaging::Bitmap& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() ||
        a.pixels.empty()) {
        // Bitmaps that cannot be compared score the largest possible difference, so they fail an
        // upper bound.
        return 255;
    }
    double total = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        total += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    }
    return total / static_cast<double>(a.pixels.size());
}

// The coordinates are not checked and must lie inside the bitmap.
Rgba pixelAt(const imaging::Bitmap& bitmap, int x, int y) {
    std::uint32_t word;
    std::memcpy(&word, bitmap.pixels.data() + y * bitmap.stride + x * 4, sizeof word);
    int alpha = static_cast<int>(word >> 24);
    // Adding half of alpha rounds to nearest. Premultiplying loses precision, so the original may
    // not return exactly: 200 at alpha 127 is stored as 100 and comes back as 201. Alpha 0 keeps
    // no colour and gives 0.
    auto unpremultiply = [alpha](std::uint32_t channel) {
        return alpha == 0 ? 0 : static_cast<int>((channel * 255 + alpha / 2) / alpha);
    };
    return {unpremultiply(word >> 16 & 0xff), unpremultiply(word >> 8 & 0xff),
            unpremultiply(word & 0xff), alpha};
}

Rgba meanColour(const imaging::Bitmap& bitmap) {
    long long sums[4] = {};
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, bitmap.pixels.data() + y * bitmap.stride + x * 4, sizeof word);
            sums[0] += word >> 16 & 0xff;
            sums[1] += word >> 8 & 0xff;
            sums[2] += word & 0xff;
            sums[3] += word >> 24;
        }
    }
    // An empty bitmap gives four zeros instead of a division by zero.
    long long count = std::max(1LL, static_cast<long long>(bitmap.width) * bitmap.height);
    return {static_cast<int>(sums[0] / count), static_cast<int>(sums[1] / count),
            static_cast<int>(sums[2] / count), static_cast<int>(sums[3] / count)};
}

StderrCapture::StderrCapture() {
    // Text buffered earlier goes to the old destination, not into the capture.
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(2);
    if (file_ == nullptr || saved_ < 0 || ::dup2(::fileno(file_), 2) < 0) {
        throw std::runtime_error("cannot capture stderr");
    }
}

StderrCapture::~StderrCapture() {
    finish();
}

// A non-negative saved_ means capturing is still on, so a second call, or the destructor after an
// explicit call, returns at once with an empty string.
std::string StderrCapture::finish() {
    if (saved_ < 0) {
        return {};
    }
    // Must come before the descriptor is restored, or text still buffered would miss the capture.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    std::string captured;
    // Descriptor 2 shared this file's offset, which now stands after the captured text.
    std::rewind(file_);
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
        captured.append(buffer, count);
    }
    std::fclose(file_);
    file_ = nullptr;
    return captured;
}

std::string sizeText(const imaging::Bitmap& bitmap) {
    return std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height);
}

}  // namespace imagingtest

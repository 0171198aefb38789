#pragma once

#include "platform/imaging/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace imagingtest {

// The public test suites shared by the project (tests/data/shared).
std::filesystem::path testData(const std::string& relative);

// The rows of a tab-separated table whose first line names the columns.
using TableRow = std::map<std::string, std::string>;
std::vector<TableRow> readTable(const std::filesystem::path& path);

// Writes a PNG without any image library, one row at a time, so that pictures far larger than
// memory can be described. `fillRow` receives the row index and the row's bytes (already sized
// for the colour type and bit depth) to fill.
struct PngSpec {
    int width = 0;
    int height = 0;
    int colourType = 6;  // 0 grey, 2 RGB, 6 RGBA
    int bitDepth = 8;
};
void writePng(const std::filesystem::path& path, const PngSpec& spec,
              const std::function<void(int, std::vector<std::uint8_t>&)>& fillRow);

// A PNG of one opaque colour.
void writeSolidPng(const std::filesystem::path& path, int width, int height, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue);

// The first `size` bytes of a file, written to another.
void copyTruncated(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::size_t size);

// "<width>x<height>", as the tables write a size.
std::string sizeText(const imaging::Bitmap& bitmap);

// Mean absolute difference over every byte of two bitmaps of the same size, in 0..255.
double meanAbsoluteDifference(const imaging::Bitmap& a, const imaging::Bitmap& b);

// Straight (not premultiplied) RGBA of one pixel.
struct Rgba {
    int red, green, blue, alpha;
};
Rgba pixelAt(const imaging::Bitmap& bitmap, int x, int y);
// The mean of each channel over the picture (as stored, premultiplied).
Rgba meanColour(const imaging::Bitmap& bitmap);

// Everything written to file descriptor 2 while the object lives, whoever writes it (the C
// libraries underneath included).
class StderrCapture {
  public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops capturing and returns what was written.
    std::string finish();

  private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace imagingtest

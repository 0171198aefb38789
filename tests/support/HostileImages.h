#pragma once

#include <optional>
#include <string>

// Small picture files that cost a careless decoder far more than their size: each is a few KB to
// a few MB, made here, so no such file needs to be kept in the repository.
namespace testsupport::hostile {

// A small valid PNG followed, before its image data, by `chunks` compressed text chunks of
// `textBytes` bytes each once inflated.
std::string pngWithCompressedText(int chunks, std::size_t textBytes);

// A complete, valid PNG of black pixels, interlaced or not; `bitDepth` 8 or 16, RGB.
std::string blackPng(int width, int height, int bitDepth, bool interlaced);

// A JPEG of `width` x `height` pixels of one grey; progressive or baseline.
std::string greyJpeg(int width, int height, bool progressive);

// A baseline JPEG whose frame header declares `width` x `height` but whose scan holds the data
// of a 16x16 picture; it ends with a proper end marker.
std::string baselineJpegDeclaring(int width, int height);

// A progressive JPEG whose frame header declares `width` x `height` but whose scans hold the
// data of a 16x16 picture; it ends with a proper end marker.
std::string progressiveJpegDeclaring(int width, int height);

// A baseline JPEG of noise cut off halfway through its scan, with an end marker appended.
std::string jpegCutShortWithEndMarker();

// A valid GIF of `width` x `height` pixels of one colour, in a few kilobytes per 100 megapixels.
std::string gifOfOneColour(int width, int height);

// A valid animated WebP of two 1x1 frames on a `width` x `height` canvas.
std::string animatedWebpWithCanvas(int width, int height);

// A small AVIF whose coded picture data is overwritten with noise; nullopt when libheif here
// has no AV1 encoder.
std::optional<std::string> damagedAvif();

}  // namespace testsupport::hostile

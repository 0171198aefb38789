#pragma once

#include "platform/imaging/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace imaging {

// A file whose first image declares more pixels than this gives no thumbnail. The header alone
// decides, before any pixel is decoded or allocated.
inline constexpr std::int64_t maxImagePixels = 250'000'000;

// Only baseline JPEG and lossy WebP without alpha or animation can be decoded straight to a
// reduced size. Any other picture is decoded at full size: held whole in memory (interlaced
// PNG, progressive JPEG, GIF and animation canvases, lossless WebP, HEIF) or at least decoded
// pixel by pixel. Such a picture gives no thumbnail when its full-size pixels, or the decoder's
// own full-size buffers (the coefficients of a progressive JPEG, the RGBA canvas of a GIF or an
// animated WebP), would take more than this many bytes. 96 MiB takes any phone photo of 24
// megapixels as 8-bit RGB, 4000x3000 as 16-bit RGBA, and a progressive JPEG of 16 megapixels;
// at that size one decode stays well within 300 MB and about a second. The header alone
// decides, before any pixel is decoded.
inline constexpr std::int64_t maxFullDecodeBytes = std::int64_t{96} << 20;

// A bounded, upright thumbnail of the first image in `file` (the first frame of an animation,
// the first page of a multi-page file), ready to draw.
//
// Size: the longer side is at most `maxPixelSize` pixels and the aspect ratio is kept; an image
// that already fits keeps its own size and is never enlarged. The shorter side is rounded to the
// nearest whole pixel and is at least one: 4000x3000 at 360 gives exactly 360x270.
//
// Orientation: the orientation the file stores (EXIF in JPEG and WebP, for example) is applied,
// so the picture stands upright, its width and height swapped where the orientation turns it.
// Pixels are taken as square: a pixel aspect ratio that the file records (PNG pHYs, JPEG
// density) is not applied. In the wild such ratios are far more often an accident of the
// writing program than meant, and honouring them would stretch good pictures; browsers ignore
// them too.
//
// Formats: JPEG, PNG, GIF, WebP, TIFF, and HEIF/AVIF when libvips' HEIF module is installed.
// libvips' untrusted loaders (SVG, PDF, JPEG 2000, JPEG XL, ImageMagick, ...) are never run.
//
// Colour: converted to sRGB, through the embedded ICC profile when there is one.
//
// Absent, and silent (nothing is logged or printed), when there is no whole picture to show:
// an empty path, a folder, a pipe or a missing file; a text file or a format that is not read
// here; a damaged file, including one that a lenient decoder would show in part (truncated data,
// a failed checksum, a JPEG scan cut short whatever marker follows); an empty file; a first image
// of more than `maxImagePixels`, or beyond `maxFullDecodeBytes` where it must be decoded at full
// size; a `maxPixelSize` below one. Text chunks of a PNG are never read, and an embedded colour
// profile of more than 8 MB is ignored. A file rewritten in place while it is read gives whatever a
// truncated or damaged file gives, never a crash.
// Damaged metadata alone (a malformed EXIF block) does not stop a good picture; it is then shown
// as stored.
//
// Safe to call from several threads at once. Nothing is cached: every call reads the file
// afresh. libvips is loaded and started by the first call that has a file to decode, once per
// process; a program that never asks for a thumbnail never loads it.
std::optional<Bitmap> thumbnail(const std::filesystem::path& file, int maxPixelSize);

// The same for a file the caller has already opened for reading, for example one it resolved
// inside a folder it confines reads to: the decoder reads that very file and never looks a name
// up again. The descriptor stays open and its offset does not matter.
std::optional<Bitmap> thumbnail(int fd, int maxPixelSize);

// Why a thumbnail was refused, for tools that explain it; the thumbnail functions above stay
// silent.
enum class ThumbnailRefusal {
    unreadable,          // not a file that can be read, or no decoder could start
    notAPicture,         // no header of a format read here: text, an unknown or untrusted format
    tooManyPixels,       // the first image declares more than maxImagePixels
    beyondDecodeBudget,  // it must be decoded at full size and would take more than
                         // maxFullDecodeBytes
    damaged,             // the header was read but the pixels could not be: truncated or corrupt
};

// The same as thumbnail(fd, maxPixelSize), saying in `why` what refused it when it gives nothing.
std::optional<Bitmap> thumbnail(int fd, int maxPixelSize, ThumbnailRefusal& why);

}  // namespace imaging

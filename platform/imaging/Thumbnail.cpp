#include "platform/imaging/Thumbnail.h"

#include "platform/imaging/PictureLayout.h"
#include "platform/imaging/PremultipliedArgb.h"
#include "platform/imaging/QuietStandardError.h"
#include "platform/imaging/VipsRuntime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <utility>
#include <vector>

namespace imaging {
namespace {

// An image file as libvips gets to read it: the file as it was when opened.
//
// libvips 8.14 is not safe against a file that changes while it reads, which is what a host
// that saves over its picture in place (truncate, then write) produces. Given a descriptor or a
// name, it maps the file and faults on pages a shrinking file no longer has (SIGBUS, seen with
// WebP, GIF and JPEG alike). Loading a custom source whole, it reads up to 4096 bytes
// into a buffer sized by the length it measured and overruns it when the file has grown. A
// length of zero trips an assertion that aborts. So libvips reads through a custom source whose
// handlers serve a fixed length, taken when the file is opened: nothing past it is read, and a
// file that has meanwhile become shorter is a read error, which fails like any damaged file.
class ImageFile {
  public:
    ImageFile() = default;
    ~ImageFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens `file` if it is a regular file holding at least one byte. O_NONBLOCK keeps open()
    // from waiting for a writer when a pipe stands in the file's place; on a regular file it
    // changes nothing.
    bool open(const std::filesystem::path& file) {
        return adopt(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    }

    // Takes `fd` over, with the same checks as open().
    bool adopt(int fd) {
        fd_ = fd;
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size == 0) {
            return false;
        }
        length_ = status.st_size;
        return true;
    }

    // The file's length when it was opened.
    std::int64_t length() const { return length_; }

    // pread(2) within the length measured at open: a file that has meanwhile become shorter
    // is a read error, like a damaged one.
    std::int64_t readAt(void* buffer, std::int64_t size, std::int64_t offset) const {
        std::int64_t wanted = std::min(size, length_ - offset);
        if (wanted <= 0) {
            return 0;
        }
        for (;;) {
            ssize_t count = ::pread(fd_, buffer, static_cast<size_t>(wanted), offset);
            if (count > 0) {
                return count;
            }
            if (count == 0) {
                errno = EIO;
                return -1;
            }
            if (errno != EINTR) {
                return -1;
            }
        }
    }

    // From now on libvips sees only the `kept` spans of the file, one after the other; with
    // none, it sees the whole file.
    void showOnly(std::vector<KeptSpan> kept) {
        kept_ = std::move(kept);
        position_ = 0;
    }

    // The length of the file as libvips sees it.
    gint64 shownLength() const {
        return kept_.empty() ? length_ : kept_.back().shownOffset + kept_.back().length;
    }

    // The handlers of libvips' "read" and "seek" signals, with the arguments of read(2) and
    // lseek(2) on the file as shown; `self` is the ImageFile.
    static gint64 read(VipsSourceCustom*, void* buffer, gint64 size, gpointer self) {
        auto& file = *static_cast<ImageFile*>(self);
        gint64 wanted = std::min(size, file.shownLength() - file.position_);
        if (wanted <= 0) {
            return 0;
        }
        gint64 offset = file.position_;
        if (!file.kept_.empty()) {
            auto span = std::upper_bound(file.kept_.begin(), file.kept_.end(), file.position_,
                                         [](gint64 position, const KeptSpan& kept) {
                                             return position < kept.shownOffset;
                                         }) -
                        1;
            offset = span->fileOffset + (file.position_ - span->shownOffset);
            wanted = std::min(wanted, span->shownOffset + span->length - file.position_);
        }
        std::int64_t count = file.readAt(buffer, wanted, offset);
        if (count > 0) {
            file.position_ += count;
        }
        return count;
    }
    static gint64 seek(VipsSourceCustom*, gint64 offset, int whence, gpointer self) {
        auto& file = *static_cast<ImageFile*>(self);
        gint64 base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? file.position_
                      : whence == SEEK_END ? file.shownLength()
                                           : -1;
        if (base < 0 || offset < -base || offset > file.shownLength() - base) {
            errno = EINVAL;
            return -1;
        }
        file.position_ = base + offset;
        return file.position_;
    }

  private:
    int fd_ = -1;
    gint64 length_ = 0;
    std::vector<KeptSpan> kept_;
    gint64 position_ = 0;
};

// Owns one reference to a libvips object.
template <typename T>
class Ref {
  public:
    explicit Ref(const VipsRuntime& vips, T* object = nullptr) : vips_(vips), object_(object) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
        if (object_ != nullptr) {
            vips_.objectUnref(object_);
            object_ = nullptr;
        }
    }
    void swap(Ref& other) { std::swap(object_, other.object_); }
    // For libvips' output arguments.
    T** out() {
        reset();
        return &object_;
    }

  private:
    const VipsRuntime& vips_;
    T* object_;
};

// Brings `image` to 8-bit sRGB, with or without an alpha band (3 or 4 bands); false when that
// cannot be done. Opaque pictures stay at three bands: the alpha is added while packing.
bool toSrgb(const VipsRuntime& vips, Ref<VipsImage>& image) {
    Ref<VipsImage> next(vips);
    if (vips.colourspace(image.get(), next.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        return false;
    }
    image.swap(next);
    if (image->Bands > 4) {
        if (vips.extractBand(image.get(), next.out(), 0, "n", 4, nullptr) != 0) {
            return false;
        }
        image.swap(next);
    }
    if (image->BandFmt != VIPS_FORMAT_UCHAR) {
        if (vips.cast(image.get(), next.out(), VIPS_FORMAT_UCHAR, nullptr) != 0) {
            return false;
        }
        image.swap(next);
    }
    return image->Bands == 3 || image->Bands == 4;
}

std::int64_t bytesPerSample(VipsBandFormat format) {
    switch (format) {
        case VIPS_FORMAT_UCHAR:
        case VIPS_FORMAT_CHAR:
            return 1;
        case VIPS_FORMAT_USHORT:
        case VIPS_FORMAT_SHORT:
            return 2;
        case VIPS_FORMAT_DOUBLE:
        case VIPS_FORMAT_COMPLEX:
            return 8;
        case VIPS_FORMAT_DPCOMPLEX:
            return 16;
        default:
            return 4;
    }
}

// Whether the picture `header` describes may be decoded at all. A decoder that shrinks while it
// decodes holds a few rows of the reduced picture, whatever the picture's size; any other holds
// the picture at full size, whole or in bands, and takes time in proportion to it.
// Absent when it may.
std::optional<ThumbnailRefusal> decodeBudgetRefusal(const PictureLayout& layout,
                                                    const VipsImage& header) {
    std::int64_t pixels = std::int64_t{header.Xsize} * header.Ysize;
    if (pixels > maxImagePixels) {
        return ThumbnailRefusal::tooManyPixels;
    }
    if (layout.shrinksOnLoad) {
        return std::nullopt;
    }
    std::int64_t perPixel = std::max<std::int64_t>(header.Bands * bytesPerSample(header.BandFmt),
                                                   layout.workingBytesPerPixel);
    if (pixels * perPixel > maxFullDecodeBytes) {
        return ThumbnailRefusal::beyondDecodeBudget;
    }
    return std::nullopt;
}

// Refusals are noted in `why` only when someone asks.
std::optional<Bitmap> refused(ThumbnailRefusal* why, ThumbnailRefusal refusal) {
    if (why) {
        *why = refusal;
    }
    return std::nullopt;
}

std::optional<Bitmap> decode(const VipsRuntime& vips, ImageFile& file, int maxPixelSize,
                             ThumbnailRefusal* why) {
    PictureLayout layout =
        inspectPicture([&file](void* buffer, std::int64_t size,
                               std::int64_t offset) { return file.readAt(buffer, size, offset); },
                       file.length());
    if (layout.broken) {
        return refused(why, ThumbnailRefusal::damaged);
    }
    file.showOnly(std::move(layout.kept));

    Ref<VipsSourceCustom> custom(vips, vips.sourceCustomNew());
    if (!custom) {
        return refused(why, ThumbnailRefusal::unreadable);
    }
    vips.signalConnectData(custom.get(), "read", G_CALLBACK(ImageFile::read), &file, nullptr,
                           GConnectFlags{});
    vips.signalConnectData(custom.get(), "seek", G_CALLBACK(ImageFile::seek), &file, nullptr,
                           GConnectFlags{});
    VipsSource* source = &custom->parent_object;

    // Only the header is read here: refuse a picture too costly to decode before its pixels
    // are touched. With default options every loader describes its first image only, and an
    // animation's frame is its whole canvas.
    bool hasProfile = false;
    {
        Ref<VipsImage> header(vips, vips.imageNewFromSource(source, "", nullptr));
        if (!header) {
            return refused(why, ThumbnailRefusal::notAPicture);
        }
        if (auto refusal = decodeBudgetRefusal(layout, *header.get())) {
            return refused(why, *refusal);
        }
        hasProfile = vips.imageGetTypeof(header.get(), VIPS_META_ICC_NAME) != 0;
    }

    // The loader fails on truncated or corrupt data instead of filling in grey. libvips 8.14
    // does not hand the thumbnail's own fail_on argument to the loader of a source, so it goes
    // in the loader's option string. Shrink-on-load (JPEG, WebP, HEIF) happens inside.
    //
    // An embedded ICC profile is honoured by exporting to sRGB through it. Without one the
    // picture is taken to be sRGB already: asking for the export anyway would build a colour
    // transform on every call, which costs more than decoding a small picture.
    const char* failOn = layout.warningsMeanDamage ? "fail_on=warning" : "fail_on=truncated";
    int box = std::min(maxPixelSize, VIPS_MAX_COORD);
    Ref<VipsImage> image(vips);
    int failed =
        hasProfile
            ? vips.thumbnailSource(source, image.out(), box, "height", box, "size", VIPS_SIZE_DOWN,
                                   "option_string", failOn, "export_profile", "srgb", nullptr)
            : vips.thumbnailSource(source, image.out(), box, "height", box, "size", VIPS_SIZE_DOWN,
                                   "option_string", failOn, nullptr);
    if (failed != 0 || !toSrgb(vips, image)) {
        return refused(why, ThumbnailRefusal::damaged);
    }

    // The pixels are computed here, inside the call: libvips is lazy, and a damaged file often
    // opens fine and fails only now. They are written straight into the bitmap's buffer, then
    // widened and premultiplied there.
    Bitmap bitmap;
    bitmap.width = image->Xsize;
    bitmap.height = image->Ysize;
    bitmap.stride = bitmap.width * 4;
    bitmap.pixels.resize(static_cast<std::size_t>(bitmap.stride) *
                         static_cast<std::size_t>(bitmap.height));
    int channels = image->Bands;
    Ref<VipsImage> target(
        vips, vips.imageNewFromMemory(bitmap.pixels.data(), bitmap.pixels.size(), bitmap.width,
                                      bitmap.height, channels, VIPS_FORMAT_UCHAR));
    if (!target || vips.imageWrite(image.get(), target.get()) != 0) {
        return refused(why, ThumbnailRefusal::damaged);
    }
    convertToPremultipliedArgb(bitmap, channels);
    return bitmap;
}

std::optional<Bitmap> thumbnailOfOpenFile(ImageFile& image, int maxPixelSize,
                                          ThumbnailRefusal* why = nullptr) {
    // Some decoders print about damaged files straight to standard error, past libvips' log
    // (dav1d, under libheif, on a damaged AVIF); a bad picture is an ordinary event here.
    QuietStandardError quiet;
    const VipsRuntime* vips = vipsRuntime();
    if (vips == nullptr) {
        return refused(why, ThumbnailRefusal::unreadable);
    }
    std::optional<Bitmap> bitmap = decode(*vips, image, maxPixelSize, why);
    if (!bitmap) {
        // libvips keeps error messages in a process-wide buffer; nobody reads them.
        vips->errorClear();
    }
    return bitmap;
}

}  // namespace

std::optional<Bitmap> thumbnail(const std::filesystem::path& file, int maxPixelSize) {
    // Everything that can be refused without a decoder is, before libvips is loaded.
    if (file.empty() || maxPixelSize < 1) {
        return std::nullopt;
    }
    ImageFile image;
    if (!image.open(file)) {
        return std::nullopt;
    }
    return thumbnailOfOpenFile(image, maxPixelSize);
}

std::optional<Bitmap> thumbnail(int fd, int maxPixelSize) {
    if (fd < 0 || maxPixelSize < 1) {
        return std::nullopt;
    }
    // A copy of the descriptor, so that the caller's stays open and is closed by the caller.
    ImageFile image;
    if (!image.adopt(::fcntl(fd, F_DUPFD_CLOEXEC, 0))) {
        return std::nullopt;
    }
    return thumbnailOfOpenFile(image, maxPixelSize);
}

std::optional<Bitmap> thumbnail(int fd, int maxPixelSize, ThumbnailRefusal& why) {
    ImageFile image;
    if (fd < 0 || maxPixelSize < 1 || !image.adopt(::fcntl(fd, F_DUPFD_CLOEXEC, 0))) {
        why = ThumbnailRefusal::unreadable;
        return std::nullopt;
    }
    return thumbnailOfOpenFile(image, maxPixelSize, &why);
}

}  // namespace imaging

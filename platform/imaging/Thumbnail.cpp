#include "platform/imaging/Thumbnail.h"

#include "platform/foundation/Data.h"
#include "platform/imaging/PremultipliedArgb.h"
#include "platform/imaging/VipsRuntime.h"

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <utility>

namespace imaging {
namespace {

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

// Brings `image` to 8-bit sRGB with an alpha band; false when that cannot be done.
bool toRgba(const VipsRuntime& vips, Ref<VipsImage>& image) {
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
    if (image->Bands == 3) {
        if (vips.addAlpha(image.get(), next.out(), nullptr) != 0) {
            return false;
        }
        image.swap(next);
    }
    return image->Bands == 4;
}

std::optional<Bitmap> decode(const VipsRuntime& vips, const foundation::Data& file,
                             int maxPixelSize) {
    Ref<VipsSource> source(vips, vips.sourceNewFromMemory(file.bytes(), file.size()));
    if (!source) {
        return std::nullopt;
    }

    // Only the header is read here: refuse a picture too large to decode before its pixels
    // are touched. With default options every loader describes its first image only.
    bool hasProfile = false;
    {
        Ref<VipsImage> header(vips, vips.imageNewFromSource(source.get(), "", nullptr));
        if (!header || std::int64_t{header->Xsize} * header->Ysize > maxImagePixels) {
            return std::nullopt;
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
    int box = std::min(maxPixelSize, VIPS_MAX_COORD);
    Ref<VipsImage> image(vips);
    int failed =
        hasProfile
            ? vips.thumbnailSource(source.get(), image.out(), box, "height", box, "size",
                                   VIPS_SIZE_DOWN, "option_string", "fail_on=truncated",
                                   "export_profile", "srgb", nullptr)
            : vips.thumbnailSource(source.get(), image.out(), box, "height", box, "size",
                                   VIPS_SIZE_DOWN, "option_string", "fail_on=truncated", nullptr);
    if (failed != 0 || !toRgba(vips, image)) {
        return std::nullopt;
    }

    // The pixels are computed here, inside the call: libvips is lazy, and a damaged file often
    // opens fine and fails only now.
    std::size_t size = 0;
    void* pixels = vips.writeToMemory(image.get(), &size);
    if (pixels == nullptr) {
        return std::nullopt;
    }
    std::optional<Bitmap> bitmap;
    int width = image->Xsize;
    int height = image->Ysize;
    if (size == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        bitmap = premultipliedArgb(static_cast<const std::uint8_t*>(pixels), width, height);
    }
    vips.free(pixels);
    return bitmap;
}

}  // namespace

std::optional<Bitmap> thumbnail(const std::filesystem::path& file, int maxPixelSize) {
    // Everything that can be refused without a decoder is, before libvips is loaded.
    if (file.empty() || maxPixelSize < 1) {
        return std::nullopt;
    }
    std::error_code error;
    auto declaredSize = std::filesystem::file_size(file, error);
    if (!error && declaredSize > maxImageFileBytes) {
        return std::nullopt;
    }
    // The decoder works on a private copy of the bytes. Given the file itself, libvips maps it
    // and measures it while decoding, and a file that is rewritten in place meanwhile (cut to
    // nothing, then filled again) makes it abort on an assertion or fault on a page past the
    // new end. A copy can only be incomplete, and then it fails like any truncated file.
    auto contents = foundation::Data::contentsOfFile(file);
    if (!contents || contents->size() == 0 || contents->size() > maxImageFileBytes) {
        return std::nullopt;
    }
    const VipsRuntime* vips = vipsRuntime();
    if (vips == nullptr) {
        return std::nullopt;
    }
    std::optional<Bitmap> bitmap = decode(*vips, *contents, maxPixelSize);
    if (!bitmap) {
        // libvips keeps error messages in a process-wide buffer; nobody reads them.
        vips->errorClear();
    }
    return bitmap;
}

}  // namespace imaging

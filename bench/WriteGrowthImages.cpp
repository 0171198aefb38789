// Writes the pictures of bench/image_growth.sh: the demo's cover photograph stretched to 1, 4,
// 16 and 64 megapixels (3:2), with a sensor's grain added so that the files weigh what photos of
// that size do, each as a baseline JPEG and as a PNG.
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <string>

// Each pass of the loop stretches the one loaded photo afresh, adds noise, brings the sum back to
// 8 bits and saves it twice, so no size inherits another's grain. VIPS_INIT has to succeed before
// the other libvips calls, and photo must stay referenced until the last pass. Bad arguments or a
// failed start return 2; a later libvips error returns 1 and leaves the sizes already saved in the
// folder.
int main(int argc, char** argv) {
    if (argc != 3 || VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "uso: write_growth_images FOTO PASTA\n");
        return 2;
    }
    VipsImage* photo = vips_image_new_from_file(argv[1], nullptr);
    if (photo == nullptr) {
        std::fprintf(stderr, "%s\n", vips_error_buffer());
        return 1;
    }
    for (int megapixels : {1, 4, 16, 64}) {
        // With sides 3:2, width is sqrt(pixels * 3 / 2): 1 megapixel gives about 1224.7 by 816.5,
        // 64 give 9798 by 6532.
        double width = std::sqrt(megapixels * 1e6 * 3 / 2);
        VipsImage* stretched = nullptr;
        if (vips_resize(photo, &stretched, width / photo->Xsize, "vscale",
                        width * 2 / 3 / photo->Ysize, nullptr) != 0) {
            std::fprintf(stderr, "%s\n", vips_error_buffer());
            return 1;
        }
        VipsImage* grain = nullptr;
        VipsImage* grainy = nullptr;
        if (vips_gaussnoise(&grain, stretched->Xsize, stretched->Ysize, "sigma", 6.0, "mean", 0.0,
                            nullptr) != 0 ||
            vips_add(stretched, grain, &grainy, nullptr) != 0) {
            std::fprintf(stderr, "%s\n", vips_error_buffer());
            return 1;
        }
        // The grainy image holds its own references to its inputs, so they outlive these releases
        // until the savers pull the pixels.
        g_object_unref(grain);
        g_object_unref(stretched);
        VipsImage* cast = nullptr;
        // Adding float noise makes the sum float; the cast clips it to 0..255.
        if (vips_cast(grainy, &cast, VIPS_FORMAT_UCHAR, nullptr) != 0) {
            std::fprintf(stderr, "%s\n", vips_error_buffer());
            return 1;
        }
        g_object_unref(grainy);
        stretched = cast;
        std::string base = std::string(argv[2]) + "/" + std::to_string(megapixels) + "mp";
        if (vips_jpegsave(stretched, (base + ".jpg").c_str(), "Q", 85, nullptr) != 0 ||
            vips_pngsave(stretched, (base + ".png").c_str(), "compression", 6, nullptr) != 0) {
            std::fprintf(stderr, "%s\n", vips_error_buffer());
            return 1;
        }
        g_object_unref(stretched);
    }
    g_object_unref(photo);
    return 0;
}

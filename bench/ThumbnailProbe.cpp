// Started by thumbnail_bench, each time in a fresh process:
//
//   (no arguments)                  does nothing: the cost of merely starting the program
//   first-call FILE                 times the first thumbnail of the process (which opens and
//                                   starts libvips) and a second one; prints both in ms
//   memory FILE MAX WARM            starts libvips on the small picture WARM, then prints how
//                                   far one thumbnail of FILE raises the peak resident size, MB
//   bare-memory FILE MAX WARM       the same through a bare vips_thumbnail call (built only into
//                                   the probe that links libvips)
#include "platform/imaging/Thumbnail.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#ifdef PROBE_LINKS_LIBVIPS
#include <vips/vips.h>
#endif

namespace {

double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
        }
    }
    return 0;
}

// Runs `call` and returns how far it raised the peak resident size above the size before it.
template <typename Call>
double peakGrowthMegabytes(Call call) {
    std::ofstream("/proc/self/clear_refs") << "5";
    double before = statusMegabytes("VmRSS:");
    call();
    return statusMegabytes("VmHWM:") - before;
}

double millisecondsFor(const char* file) {
    auto start = std::chrono::steady_clock::now();
    auto bitmap = imaging::thumbnail(file, 360);
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (!bitmap) {
        std::fprintf(stderr, "no thumbnail of %s\n", file);
    }
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 0;
    }
    std::string mode = argv[1];
    if (mode == "first-call" && argc == 3) {
        double first = millisecondsFor(argv[2]);
        double second = millisecondsFor(argv[2]);
        std::printf("%f %f\n", first, second);
        return 0;
    }
    if (argc != 5) {
        return 2;
    }
    const char* file = argv[2];
    int max = std::atoi(argv[3]);
    const char* warm = argv[4];
    if (mode == "memory") {
        (void)imaging::thumbnail(warm, 360);
        std::printf("%f\n", peakGrowthMegabytes([&] { (void)imaging::thumbnail(file, max); }));
        return 0;
    }
#ifdef PROBE_LINKS_LIBVIPS
    if (mode == "bare-memory") {
        if (VIPS_INIT(argv[0]) != 0) {
            return 1;
        }
        auto bare = [&](const char* path) {
            VipsImage* out = nullptr;
            if (vips_thumbnail(path, &out, max, "height", max, "size", VIPS_SIZE_DOWN, nullptr) ==
                0) {
                std::size_t size = 0;
                g_free(vips_image_write_to_memory(out, &size));
                g_object_unref(out);
            }
        };
        bare(warm);
        std::printf("%f\n", peakGrowthMegabytes([&] { bare(file); }));
        return 0;
    }
#endif
    return 2;
}

// Started by thumbnail_bench in a fresh process. With a file argument it times the first
// thumbnail of the process (which opens and starts libvips) and a second one of the same file,
// and prints both in milliseconds. Without arguments it does nothing, so that the cost of merely
// starting the program can be measured.
#include "platform/imaging/Thumbnail.h"

#include <chrono>
#include <cstdio>

namespace {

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
    double first = millisecondsFor(argv[1]);
    double second = millisecondsFor(argv[1]);
    std::printf("%f %f\n", first, second);
    return 0;
}

// Writes the hostile picture files of the tests into a folder, for bench/hostile_images.sh.
#include "tests/support/HostileImages.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace hostile = testsupport::hostile;

// Runs in one of two modes that share only the write helper: with --at-budget it writes the budget
// set and returns early, otherwise it writes the set after it. Each picture is built whole in
// memory and then saved under a fixed name, so another run into the same folder replaces it. The
// folder and its parents are created first, because opening a file would not create them.
int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "--at-budget")) {
        std::cerr << "uso: write_hostile_images PASTA [--at-budget]\n";
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so each file is flushed before
        // the next picture is built.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    if (argc == 3) {
        // Pictures just within the budget of a full-size decode: the dearest ones still shown.
        write("budget-interlaced-16bit.png", hostile::blackPng(4096, 4096, 16, true));
        // 5792 * 5792 is 33,547,264 samples a channel at one byte each; the 16-bit picture's 4096
        // * 4096 at two bytes comes to 33,554,432, nearly the same.
        write("budget-interlaced.png", hostile::blackPng(5792, 5792, 8, true));
        write("budget-plain.png", hostile::blackPng(5792, 5792, 8, false));
        write("budget-progressive.jpg", hostile::greyJpeg(4096, 4096, true));
        write("budget.gif", hostile::gifOfOneColour(5000, 5000));
        write("budget-canvas.webp", hostile::animatedWebpWithCanvas(5000, 5000));
        write("baseline-12000.jpg", hostile::greyJpeg(12000, 12000, false));
        return 0;
    }
    write("baseline-15000.jpg", hostile::baselineJpegDeclaring(15000, 15000));
    write("compressed-text.png", hostile::pngWithCompressedText(64, 16u << 20));
    write("interlaced.png", hostile::blackPng(12000, 12000, 8, true));
    write("interlaced-16bit.png", hostile::blackPng(8000, 8000, 16, true));
    write("plain-huge.png", hostile::blackPng(15000, 15000, 8, false));
    write("progressive-15000.jpg", hostile::progressiveJpegDeclaring(15000, 15000));
    write("progressive-8000.jpg", hostile::progressiveJpegDeclaring(8000, 8000));
    write("canvas-6000.webp", hostile::animatedWebpWithCanvas(6000, 6000));
    write("cut-short-with-end.jpg", hostile::jpegCutShortWithEndMarker());
    write("one-colour-15000.gif", hostile::gifOfOneColour(15000, 15000));
    write("one-colour-6000.gif", hostile::gifOfOneColour(6000, 6000));
    write("one-colour-300.gif", hostile::gifOfOneColour(300, 200));
    write("canvas-16383x15000.webp", hostile::animatedWebpWithCanvas(16383, 15000));
    // Without a value the file is left out and the run still returns 0, so damaged.avif may be
    // absent.
    if (auto avif = hostile::damagedAvif()) {
        write("damaged.avif", *avif);
    }
    return 0;
}

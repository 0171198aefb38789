#include "tests/support/HostileImages.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace hostile = testsupport::hostile;

const std::string extension = TAVRINEL_EXTENSION_PATH;

// Every render runs with this much address space. An ordinary render with a picture needs about
// half of it; each hostile file below once made a render take from 0.7 to 3.7 GB.
constexpr long addressSpaceLimit = 768L << 20;

// AddressSanitizer reserves terabytes of address space for its shadow memory at start, so a
// sanitized extension cannot run under any address-space limit: there the render runs unbounded
// and the test checks only what it shows. The release benchmark measures the memory itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSpaceCanBeLimited = false;
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif

// The render command, under the address-space limit where that is possible.
std::pair<std::string, std::vector<std::string>> renderCommand() {
    std::vector<std::string> render{
        "render", "tavrinel.slot.1", "--family", "large", "--format", "tree", "-o", "-"};
    if (!addressSpaceCanBeLimited) {
        return {extension, render};
    }
    std::vector<std::string> limited{"--as=" + std::to_string(addressSpaceLimit), "--", extension};
    limited.insert(limited.end(), render.begin(), render.end());
    return {"/usr/bin/prlimit", limited};
}

const std::string title = "Conteúdo de teste";

enum class Expect { noPicture, picture, noContent };

struct HostileFile {
    const char* name;
    // Puts the hostile file in place, in the group container `root` (or beside it, in `outside`),
    // and returns the name the content gives as its image: empty to leave the content as it is,
    // nullopt when the file cannot be made on this machine.
    std::function<std::optional<std::string>(const fs::path& root, const fs::path& outside)> place;
    Expect expect;
};

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A picture made by `make`, named `name` in widgets/.
auto picture(std::string name, std::function<std::string()> make) {
    return [name, make](const fs::path& root, const fs::path&) -> std::optional<std::string> {
        writeFile(root / "widgets" / name, make());
        return name;
    };
}

std::string contentJson(const std::string& image) {
    return json{{"plugin", "fotos"}, {"running", true}, {"title", title}, {"image", image}}.dump();
}

const HostileFile hostileFiles[] = {
    // 64 text chunks of 16 MB each once inflated, in about 1 MB. The text is never read; the
    // 16x16 picture itself is good.
    {"compressed text chunks",
     picture("text.png", [] { return hostile::pngWithCompressedText(64, 16u << 20); }),
     Expect::picture},
    // Formats decoded at full size, declaring far more than a widget can show. Each is small
    // enough that a decoder that tries fits under the limit and draws it.
    {"interlaced PNG", picture("a.png", [] { return hostile::blackPng(12000, 12000, 8, true); }),
     Expect::noPicture},
    {"16-bit interlaced PNG",
     picture("b.png", [] { return hostile::blackPng(8000, 8000, 16, true); }), Expect::noPicture},
    {"progressive JPEG declaring 8000x8000 with the data of 16x16",
     picture("c.jpg", [] { return hostile::progressiveJpegDeclaring(8000, 8000); }),
     Expect::noPicture},
    {"GIF of 6000x6000", picture("d.gif", [] { return hostile::gifOfOneColour(6000, 6000); }),
     Expect::noPicture},
    {"animated WebP on a 6000x6000 canvas",
     picture("e.webp", [] { return hostile::animatedWebpWithCanvas(6000, 6000); }),
     Expect::noPicture},
    // Decoded only in part, whatever the marker at the end says.
    {"JPEG cut short with an end marker appended",
     picture("f.jpg", [] { return hostile::jpegCutShortWithEndMarker(); }), Expect::noPicture},
    {"baseline JPEG declaring 15000x15000 with the data of 16x16",
     picture("g.jpg", [] { return hostile::baselineJpegDeclaring(15000, 15000); }),
     Expect::noPicture},
    {"damaged AVIF",
     [](const fs::path& root, const fs::path&) -> std::optional<std::string> {
         auto avif = hostile::damagedAvif();
         if (!avif) {
             return std::nullopt;
         }
         writeFile(root / "widgets/h.avif", *avif);
         return "h.avif";
     },
     Expect::noPicture},

    {"sparse content file of 1 TB",
     [](const fs::path& root, const fs::path&) -> std::optional<std::string> {
         auto path = root / "widgets/fotos.json";
         writeFile(path, contentJson("x.png"));
         fs::resize_file(path, std::uintmax_t{1} << 40);
         return "";
     },
     Expect::noContent},
    {"index that never ends, through a link to /proc/self/pagemap",
     [](const fs::path& root, const fs::path&) -> std::optional<std::string> {
         fs::remove(root / "widgets/index.json");
         fs::create_symlink("/proc/self/pagemap", root / "widgets/index.json");
         return "";
     },
     Expect::noContent},
    {"content linked from outside the container",
     [](const fs::path& root, const fs::path& outside) -> std::optional<std::string> {
         writeFile(outside / "fotos.json", contentJson("x.png"));
         fs::remove(root / "widgets/fotos.json");
         fs::create_symlink(outside / "fotos.json", root / "widgets/fotos.json");
         return "";
     },
     Expect::noContent},
    {"picture linked from outside the container",
     [](const fs::path& root, const fs::path& outside) -> std::optional<std::string> {
         fs::copy_file(fs::path(TAVRINEL_SOURCE_DIR) / "examples/widgets/capa-elis-tom.jpg",
                       outside / "capa.jpg");
         fs::create_symlink(outside / "capa.jpg", root / "widgets/capa.jpg");
         return "capa.jpg";
     },
     Expect::noPicture},
};

void PrintTo(const HostileFile& file, std::ostream* out) {
    *out << file.name;
}

bool containsNode(const json& node, const std::function<bool(const json&)>& matches) {
    if (node.is_object() && matches(node)) {
        return true;
    }
    if (node.is_structured()) {
        for (const json& child : node) {
            if (containsNode(child, matches)) {
                return true;
            }
        }
    }
    return false;
}

class HostileFilesTest : public ::testing::TestWithParam<HostileFile> {};

// A hostile file costs the render nothing it cannot afford: under the limit, the render succeeds
// quietly and leaves out the picture or the content.
TEST_P(HostileFilesTest, RenderLeavesItOutWithinTheMemoryLimit) {
    const HostileFile& file = GetParam();
    testsupport::TemporaryAppGroup group;
    fs::path root = group.root();
    fs::path outside = group.dataHome() / "outside";
    fs::create_directories(outside);
    writeFile(root / "widgets/index.json",
              R"({"plugins": [{"id": "fotos", "slot": 1, "name": "Fotos"}]})");
    writeFile(root / "widgets/fotos.json", contentJson("x.png"));
    std::optional<std::string> image = file.place(root, outside);
    if (!image) {
        GTEST_SKIP() << "this machine's libraries cannot write the file";
    }
    if (!image->empty()) {
        writeFile(root / "widgets/fotos.json", contentJson(*image));
    }

    auto [program, arguments] = renderCommand();
    auto result =
        testsupport::runProgram(program, arguments, {{"XDG_DATA_HOME", group.dataHome().string()}});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    json tree = json::parse(result.standardOutput);
    bool showsContent = containsNode(tree, [](const json& node) {
        return node.value("type", "") == "Text" && node.value("text", "") == title;
    });
    bool showsPicture =
        containsNode(tree, [](const json& node) { return node.value("type", "") == "Image"; });
    switch (file.expect) {
        case Expect::noPicture:
            EXPECT_TRUE(showsContent);
            EXPECT_FALSE(showsPicture);
            break;
        case Expect::picture:
            EXPECT_TRUE(showsContent);
            EXPECT_TRUE(showsPicture);
            break;
        case Expect::noContent:
            EXPECT_FALSE(showsContent);
            break;
    }
}

std::string rowName(const ::testing::TestParamInfo<HostileFile>& info) {
    std::string name;
    for (char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, HostileFilesTest, ::testing::ValuesIn(hostileFiles),
                         rowName);

}  // namespace

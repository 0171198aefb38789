#include "intents/Intents.h"
#include "platform/widgets/BundleMain.h"
#include "tests/support/RunInChild.h"
#include "tests/support/TemporaryAppGroup.h"
#include "timeline/ExtensionSandbox.h"
#include "timeline/TavrinelWidgetBundle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int notConfined = 99;

// The extension confined as it is when it serves the widget host, run against a copy of
// examples/ as its group container. Each run is a child process that starts unconfined, with
// nothing loaded that a render loads on demand (the image library, fonts).
class ExtensionSandboxTest : public ::testing::Test {
  protected:
    ExtensionSandboxTest() {
        fs::copy(fs::path(TAVRINEL_SOURCE_DIR) / "examples", group.root(),
                 fs::copy_options::recursive);
    }

    // Runs the extension's command line in a child; its standard output comes back.
    testsupport::ChildResult extension(const std::vector<std::string>& arguments,
                                       bool confined) const {
        return testsupport::runInChild([&](int output) {
            if (confined) {
                auto outcome = tavrinel::sandboxExtension();
                if (outcome.enforcement == sandbox::Enforcement::none) {
                    return notConfined;
                }
            }
            std::ostringstream out;
            std::ostringstream err;
            const widgetkit::BundleProgram program{
                .names = tavrinel::TavrinelWidgetBundle::names(),
                .body = [] { return tavrinel::TavrinelWidgetBundle{}.body(); },
                .intents = &tavrinel::intentRegistry(),
                .commands = {},
            };
            int status = widgetkit::bundleMain(program, arguments, out, err);
            std::string bytes = out.str();
            return ::write(output, bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? status
                                                                                        : 98;
        });
    }

    testsupport::TemporaryAppGroup group;
};

const std::vector<std::string> photoCard = {
    "render", "tavrinel.slot.7", "--family", "large", "--format", "png", "-o", "-"};

// The photo card's picture is decoded after confinement, which is when the image library and
// its modules are opened; the card comes out exactly as it does unconfined.
TEST_F(ExtensionSandboxTest, RendersACardWithItsPicture) {
    auto confined = extension(photoCard, true);
    if (confined.exitStatus == notConfined) {
        GTEST_SKIP() << "this kernel offers no Landlock";
    }
    ASSERT_EQ(confined.exitStatus, 0);
    EXPECT_TRUE(confined.output.starts_with("\x89PNG\r\n\x1a\n"));
    // Compared as a whole, without printing pictures.
    EXPECT_TRUE(confined.output == extension(photoCard, false).output)
        << "the confined card differs from the unconfined one";

    // Without its picture the card differs: the picture above was really drawn.
    fs::remove(group.root() / "widgets/fotos/paraty.jpg");
    EXPECT_TRUE(extension(photoCard, false).output != confined.output);
}

// A button's action still leaves its command file for the host, the only write allowed.
TEST_F(ExtensionSandboxTest, PerformsAnActionIntoActions) {
    fs::remove_all(group.root() / "actions");
    auto result = extension(
        {"perform", "RunPluginAction", "--plugin", "musica", "--action", "proxima"}, true);
    if (result.exitStatus == notConfined) {
        GTEST_SKIP() << "this kernel offers no Landlock";
    }
    EXPECT_EQ(result.exitStatus, 0);
    auto files = fs::directory_iterator(group.root() / "actions");
    ASSERT_NE(files, fs::directory_iterator());
    EXPECT_NE(testsupport::readFile(*files).find("proxima"), std::string::npos);
}

// What a confined extension may reach: its container and nothing else of the user's.
TEST_F(ExtensionSandboxTest, ReachesOnlyItsContainer) {
    std::ofstream(group.dataHome() / "other-app.json") << "{}";
    struct Case {
        fs::path path;
        int flags;
        int expectedError;
    };
    const Case cases[] = {
        {group.root() / "widgets/index.json", O_RDONLY, 0},
        {group.root() / "widgets", O_RDONLY | O_DIRECTORY, 0},
        {group.root() / "actions/command.json", O_WRONLY | O_CREAT, 0},
        {group.root() / "widgets/index.json", O_WRONLY, EACCES},
        {group.root() / "widgets/new.json", O_WRONLY | O_CREAT, EACCES},
        {group.dataHome() / "other-app.json", O_RDONLY, EACCES},
        {fs::temp_directory_path(), O_RDONLY | O_DIRECTORY, EACCES},
        // Where the decoders' own printing is sent while a picture decodes.
        {"/dev/null", O_WRONLY, 0},
        {"/dev/zero", O_WRONLY, EACCES},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path.string());
        auto result = testsupport::runInChild([&](int) {
            if (tavrinel::sandboxExtension().enforcement == sandbox::Enforcement::none) {
                return notConfined;
            }
            int descriptor = ::open(row.path.c_str(), row.flags | O_CLOEXEC, 0644);
            return descriptor >= 0 ? 0 : errno;
        });
        if (result.exitStatus == notConfined) {
            GTEST_SKIP() << "this kernel offers no Landlock";
        }
        EXPECT_EQ(result.exitStatus, row.expectedError);
    }
}

}  // namespace

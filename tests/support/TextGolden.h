#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Compares `text` with the golden file `folder`/`name`.txt, byte for byte, so that a change shows
// as a line-by-line difference both in the failure and in review. On failure the text is left in
// the test's temporary folder. With TAVRINEL_UPDATE_GOLDENS=1 the golden is rewritten instead
// and the test skipped; read the difference before committing it.
inline void expectMatchesTextGolden(const std::string& text, const std::filesystem::path& folder,
                                    const std::string& name) {
    const auto path = folder / (name + ".txt");
    const char* update = std::getenv("TAVRINEL_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "rewrote " << path;
    }

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no golden text " << path << "; run with TAVRINEL_UPDATE_GOLDENS=1";
    const std::string stored((std::istreambuf_iterator<char>(file)), {});
    if (text != stored) {
        const auto failed = std::filesystem::path(::testing::TempDir()) / (name + ".actual.txt");
        std::ofstream(failed, std::ios::binary) << text;
        EXPECT_EQ(text, stored) << "differs from " << path << "; this text is in " << failed;
    }
}

}  // namespace testsupport

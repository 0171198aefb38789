/*
 * Makes and compares the page's access token, and passes the page's port and token between
 * processes through a file in the user's runtime folder. The writer refuses a folder that others
 * could enter and replaces the file in one step. The reader accepts only a complete, well-formed
 * address. Failures come back as false or nothing rather than as messages.
 */
#include "platform/widgetd/http/AccessToken.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/RandomBytes.h"

#include <fcntl.h>
#include <glib.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace widgetd::http {

// Gives 64 lowercase hex digits, two for each of the 32 random bytes, or nothing when no random
// bytes could be had.
std::optional<std::string> newAccessToken() {
    std::array<std::uint8_t, 32> bytes{};
    if (!foundation::randomBytes(bytes)) {
        return std::nullopt;
    }
    std::string token;
    for (auto byte : bytes) {
        // Two digits and the closing null; a byte of 10 becomes "0a", so the length never varies.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        token += pair;
    }
    return token;
}

// An empty expected token matches nothing, not even an empty one given.
bool sameToken(std::string_view given, std::string_view expected) {
    if (expected.empty() || given.size() != expected.size()) {
        return false;
    }
    unsigned char difference = 0;
    // Goes through every byte without stopping at the first mismatch, so the time taken doesn't
    // tell how much of the token was right. A differing bit stays set: 'a' against 'b' leaves 3.
    for (std::size_t index = 0; index < given.size(); ++index) {
        difference |= static_cast<unsigned char>(given[index] ^ expected[index]);
    }
    return difference == 0;
}

std::filesystem::path addressFilePath() {
    return std::filesystem::path(g_get_user_runtime_dir()) / "tavrinel" / "widgetd-page.json";
}

std::string PageAddress::url() const {
    // The token goes in unescaped, which suits the hex digits of newAccessToken.
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
}

bool writeAddressFile(const std::filesystem::path& file, const PageAddress& address) {
    const auto folder = file.parent_path();
    // The mode applies only to folders created here; one that already exists keeps its own, hence
    // the check below.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return false;
    }
    struct stat status {};
    // Someone else's folder, or one others may enter, must not receive the secret.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid() || (status.st_mode & 077) != 0) {
        return false;
    }
    const std::string text =
        nlohmann::json{{"port", address.port}, {"token", address.token}}.dump() + "\n";
    // Created fresh with the final mode, so the secret is never readable by others, even
    // briefly; renamed over the old one so readers see one whole file.
    const auto temporary = folder / ("." + file.filename().string() + ".tmp");
    // A leftover from an interrupted write would make the exclusive open below fail.
    unlink(temporary.c_str());
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    bool written = write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that the descriptor is closed even after a short write.
    written = close(descriptor) == 0 && written;
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<PageAddress> readAddressFile(const std::filesystem::path& file) {
    auto data = foundation::Data::contentsOfFile(file);
    if (!data) {
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which is no object and so fails
    // the next check.
    auto json = nlohmann::json::parse(data->view(), nullptr, false);
    if (!json.is_object() || !json.contains("port") || !json["port"].is_number_unsigned() ||
        !json.contains("token") || !json["token"].is_string()) {
        return std::nullopt;
    }
    PageAddress address{json["port"].get<unsigned>(), json["token"].get<std::string>()};
    if (address.port == 0 || address.port > 65535 || address.token.empty()) {
        return std::nullopt;
    }
    return address;
}

}  // namespace widgetd::http

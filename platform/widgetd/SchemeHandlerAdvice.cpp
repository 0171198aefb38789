/*
 * Builds the sentence shown when a link scheme has no handler. The scheme becomes a MIME type, the
 * applications folders are searched for a desktop file listing it, and the first folder with one
 * decides between advising a database update there and advising an installation.
 */
#include "platform/widgetd/SchemeHandlerAdvice.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace widgetd {
namespace {

// The applications folders in the order the desktop reads them: the user's, then the system's.
std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders{std::filesystem::path(g_get_user_data_dir()) /
                                               "applications"};
    for (const gchar* const* folder = g_get_system_data_dirs(); *folder; ++folder) {
        folders.push_back(std::filesystem::path(*folder) / "applications");
    }
    return folders;
}

bool claims(const std::filesystem::path& desktopFile, const std::string& mimeType) {
    GKeyFile* file = g_key_file_new();
    bool found = false;
    // A file that cannot be read or parsed claims nothing, and the search goes on with the next
    // one.
    if (g_key_file_load_from_file(file, desktopFile.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gsize count = 0;
        gchar** types = g_key_file_get_string_list(
            file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, &count, nullptr);
        // The list is null when the file has no MimeType key; g_strfreev accepts that null too.
        for (gsize index = 0; types && index < count && !found; ++index) {
            found = mimeType == types[index];
        }
        g_strfreev(types);
    }
    g_key_file_free(file);
    return found;
}

std::optional<std::filesystem::path> claimingFolder(const std::string& mimeType) {
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        // With an error code instead of an exception, a folder that doesn't exist gives an empty
        // loop and the next folder is tried.
        for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
            if (item.path().extension() == ".desktop" && claims(item.path(), mimeType)) {
                return folder;
            }
        }
    }
    return std::nullopt;
}

// The path as a word to paste into a shell: as it is when it holds nothing a shell reads
// specially, quoted otherwise.
std::string shellWord(const std::string& path) {
    const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
        return g_ascii_isalnum(c) ||
               std::string_view("/._-+~@%,:").find(c) != std::string_view::npos;
    });
    // A tilde is harmless inside a word, but at its start the shell would expand it to a home
    // folder, so such a path is quoted.
    if (plain && !path.empty() && path[0] != '~') {
        return path;
    }
    gchar* quoted = g_shell_quote(path.c_str());
    std::string word = quoted;
    g_free(quoted);
    return word;
}

}  // namespace

std::string schemeHandlerAdvice(std::string_view scheme) {
    const std::string mimeType = "x-scheme-handler/" + std::string(scheme);
    if (auto folder = claimingFolder(mimeType)) {
        return "o banco de dados de aplicativos não sabe quem abre links " + std::string(scheme) +
               "://; rode: update-desktop-database " + shellWord(folder->string());
    }
    return "nenhum aplicativo instalado abre links " + std::string(scheme) +
           "://; instale o aplicativo que os publica";
}

}  // namespace widgetd

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace widgetd::http {

// A secret of 32 random bytes in hexadecimal; absent when the kernel gives no randomness.
std::optional<std::string> newAccessToken();

// Compares in time independent of where the texts differ, so that timing reveals nothing.
bool sameToken(std::string_view given, std::string_view expected);

// Where a running page server leaves its address: readable by the user alone, in the user's
// runtime folder.
std::filesystem::path addressFilePath();

struct PageAddress {
    unsigned port = 0;
    std::string token;

    // The page's URL with the token, to open in a browser.
    std::string url() const;
};

// Writes the address file, mode 0600 in a folder of mode 0700; false when it cannot.
bool writeAddressFile(const std::filesystem::path& file, const PageAddress& address);
// The address a page server left; absent when there is none or it is not one.
std::optional<PageAddress> readAddressFile(const std::filesystem::path& file);

}  // namespace widgetd::http

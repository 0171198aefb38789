#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Builds a URL from its parts, escaping what a part may not hold. Only the parts the product
// needs: scheme, host and path.
class URLComponents {
  public:
    void setScheme(std::string scheme) { scheme_ = std::move(scheme); }
    void setHost(std::string host) { host_ = std::move(host); }

    // Takes the path as plain text: every byte outside the characters a URL path allows is
    // percent-encoded (a space becomes %20, "%" becomes %25); "/" stays a separator.
    void setPath(std::string_view path);
    const std::string& percentEncodedPath() const { return path_; }

    // The URL, or absent when the parts cannot form one: with a host, the path must be empty or
    // start with "/"; without one, it must not start with "//".
    std::optional<std::string> url() const;

  private:
    std::string scheme_;
    std::optional<std::string> host_;
    std::string path_;
};

}  // namespace foundation

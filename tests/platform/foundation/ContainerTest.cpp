/*
 * Checks where the folder of an application group is placed, and for which groups there is one at
 * all. The answer depends on XDG_DATA_HOME, HOME and the group identifier, so each test sets the
 * variables through a ScopedEnvironment, which puts them back when it goes out of scope.
 */
#include "platform/foundation/FileManager.h"
#include "tavrinel/BuildIdentity.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using foundation::containerURLForSecurityApplicationGroupIdentifier;

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
  public:
    // A null value unsets the variable, which is different from setting it to an empty string. Set
    // each name once per object: the destructor restores the records oldest first, so a second
    // record of one name would win over the original.
    void set(const char* name, const char* value) {
        remember(name);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto& [name, value] : saved_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }

  private:
    void remember(const char* name) {
        // The value is copied because a later setenv may invalidate the pointer from getenv;
        // nullopt records that the variable was unset.
        const char* current = std::getenv(name);
        saved_.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

const std::string groupIdentifier{tavrinel::build::appGroupIdentifier};

TEST(Container, FollowsTheDataHomeRules) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::optional<std::string> expected;
    };
    // An absolute XDG_DATA_HOME wins, with or without a final slash. Unset, empty or relative, it
    // gives way to .local/share under HOME, and without an absolute HOME there is no container.
    const Case cases[] = {
        {"/data", "/home/ana", "/data/group-containers/" + groupIdentifier},
        {"/data/", "/home/ana", "/data/group-containers/" + groupIdentifier},
        {nullptr, "/home/ana", "/home/ana/.local/share/group-containers/" + groupIdentifier},
        {"", "/home/ana", "/home/ana/.local/share/group-containers/" + groupIdentifier},
        {"relative/dir", "/home/ana", "/home/ana/.local/share/group-containers/" + groupIdentifier},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "not-absolute", std::nullopt},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so one case's variables are undone before the next begins.
        ScopedEnvironment environment;
        environment.set("XDG_DATA_HOME", c.xdgDataHome);
        environment.set("HOME", c.home);
        auto root = containerURLForSecurityApplicationGroupIdentifier(groupIdentifier);
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdgDataHome ? c.xdgDataHome : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        ASSERT_EQ(root.has_value(), c.expected.has_value());
        if (root) {
            EXPECT_EQ(root->string(), *c.expected);
        }
    }
}

TEST(Container, IsAbsentForGroupsThatTheProgramIsNotEntitledTo) {
    ScopedEnvironment environment;
    // With a usable data home, a missing result can come only from the identifier; the last
    // expectation confirms that the program's own group does resolve.
    environment.set("XDG_DATA_HOME", "/data");
    EXPECT_FALSE(containerURLForSecurityApplicationGroupIdentifier("ABCDEFGHIJ.app.other"));
    EXPECT_FALSE(containerURLForSecurityApplicationGroupIdentifier(""));
    EXPECT_FALSE(containerURLForSecurityApplicationGroupIdentifier(".."));
    EXPECT_TRUE(containerURLForSecurityApplicationGroupIdentifier(groupIdentifier));
}

TEST(Container, IsNeitherCreatedNorChecked) {
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/nonexistent/place");
    // The path is computed from the variables alone, so a place that does not exist still gives a
    // value.
    auto root = containerURLForSecurityApplicationGroupIdentifier(groupIdentifier);
    ASSERT_TRUE(root);
    EXPECT_FALSE(std::filesystem::exists(*root));
}

}  // namespace

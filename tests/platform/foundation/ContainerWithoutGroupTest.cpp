/*
 * Checks a program that has the sandbox entitlement but does not belong to the build's application
 * group: no container is given, even though XDG_DATA_HOME is absolute.
 */
#include "platform/foundation/Entitlements.h"
#include "platform/foundation/FileManager.h"
#include "tavrinel/BuildIdentity.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ContainerWithoutGroup, IsAbsentEvenWithADataHome) {
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_TRUE(foundation::processEntitlements().grants("com.apple.security.app-sandbox"));
    EXPECT_FALSE(foundation::processEntitlements().isMemberOf(tavrinel::build::appGroupIdentifier));
    EXPECT_FALSE(foundation::containerURLForSecurityApplicationGroupIdentifier(
        tavrinel::build::appGroupIdentifier));
}

}  // namespace

#pragma once
// Tests that need a Debian package which scripts/setup installs. With
// KORV_REQUIRE_PACKAGES=1 (as scripts/test sets it under CI) such a test
// fails without its package instead of skipping, so that a run cannot pass
// without having tested what the project can install.
#include <gtest/gtest.h>

namespace korvtest {

bool PackagesRequired();

} // namespace korvtest

#define KORV_SKIP_WITHOUT_PACKAGE(package, why)                                                          \
    do {                                                                                                 \
        if (korvtest::PackagesRequired())                                                                \
            FAIL() << why << " (package " package ", which scripts/setup installs; "                     \
                   << "KORV_REQUIRE_PACKAGES=1 makes this a failure, not a skip)";                       \
        GTEST_SKIP() << why << " (package " package ", which scripts/setup installs)";                   \
    } while (false)

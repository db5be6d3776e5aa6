#pragma once
// Window tests where windows are required: with KORV_REQUIRE_WINDOWS=1 (as
// scripts/test sets it) a test that needs an X display, Xvfb or xdotool
// fails without them instead of skipping, so that a run meant to test the
// window cannot pass without having done so.
#include <gtest/gtest.h>

namespace korvtest {

bool WindowsRequired();

} // namespace korvtest

// Skips a window test for want of what it needs, or fails it where windows
// are required.
#define KORV_SKIP_WINDOW_TEST(why)                                                         \
    do {                                                                                   \
        if (korvtest::WindowsRequired())                                                   \
            FAIL() << why << "; KORV_REQUIRE_WINDOWS=1 makes this a failure, not a skip"; \
        GTEST_SKIP() << why;                                                               \
    } while (false)

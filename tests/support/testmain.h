// Our GoogleTest main (testmain.cpp) and what other test support adds to it.
#pragma once
#include <gtest/gtest.h>

// A listener made at the start of main and appended to GoogleTest's; end events
// reach the listeners added last first, so what they report belongs to the test
// before the result printer shows it. Called from static initialisers.
void AddTestListener(::testing::TestEventListener* (*pfnMake)());

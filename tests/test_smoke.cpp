/*
 * Checks that the program's string table yields the cancel text.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "resources/resource.h"

TEST(Resources, StringTableHoldsTheCancelText) { EXPECT_EQ(LoadResString(IDS_USER_CANCELLED), L"User cancelled"); }

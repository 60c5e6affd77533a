#pragma once

#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <gtest/gtest.h>

// Errors reaching the exception hook and texts given to ShowMessage are collected, so
// nothing modal blocks; a test ends with no error.
class DialogTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(caught_.Errors().isEmpty()) << caught_.Errors().join('\n').toStdString();
    }

    CaughtErrors caught_;
};

#include <gtest/gtest.h>

#include "R08Datasets.h"

TEST(R08Datasets, Placeholder) {
    SUCCEED();
}

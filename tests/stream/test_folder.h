// A scratch folder that relative paths resolve against while the test runs.
#pragma once

#include <gtest/gtest.h>

#include "stream/paths.h"
#include "support/scratch_folder.h"

namespace zrk::testing {

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override { setBaseFolder(folder.path()); }
    void TearDown() override { setBaseFolder(""); }

    ScratchFolder folder;
};

} // namespace zrk::testing

// The setup block on Windows: a setup file with the read-only attribute.
#include <gtest/gtest.h>

#include <filesystem>

#include "setup_block_fixture.h"
#include "sheet/setup_block.h"
#include "support/test_files.h"

namespace {

using setup_block_test::example_block;
using setup_block_test::example_setup;
using setup_block_test::SetupBlock;
using test_files::write_file;

}  // namespace

TEST_F(SetupBlock, ReadOnlySetupFileGivesTheBlock) {
    write_file(file("CAR.CSA"), example_setup());
    // The read-only attribute holds for everyone here.
    std::filesystem::permissions(file("CAR.CSA"), std::filesystem::perms::owner_read);
    EXPECT_EQ(block_for_path(file("CAR.CSA")), example_block);
}

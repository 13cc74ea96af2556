// A test that runs the shipped definitions and changes the current
// directory: the definitions are loaded before it, and the directory is put
// back after it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "archiver/definitions.h"

class WithShippedDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        load_definitions((std::string(VM_SOURCE_DIR) + "/archivers.def").c_str());
        char* cwd = getcwd(nullptr, 0);
        start = cwd;
        std::free(cwd);
    }
    void TearDown() override { ASSERT_EQ(chdir(start.c_str()), 0); }
    std::string start;
};

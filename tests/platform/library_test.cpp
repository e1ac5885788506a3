/*
 * Loads a library from the folder of the module that holds a given address, calls a function found
 * in it, and checks that missing files and null arguments fail quietly.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Its address lies in this test program, so the library is looked for in the program's folder.
void anchor() {}

TEST(LoadLibraryBeside, OpensLibraryInTheModulesFolder) {
    std::string error;
    void* h = platform::loadLibraryBeside(reinterpret_cast<const void*>(&anchor), "libplatform_test_beside.so", &error);
    ASSERT_NE(h, nullptr) << error;
    auto fn = reinterpret_cast<int (*)()>(platform::findSymbol(h, "vellora_beside_answer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(platform::findSymbol(h, "no_such_symbol_here"), nullptr);
    platform::closeLibrary(h);
}

TEST(LoadLibraryBeside, ReportsMissingFileAndBadInput) {
    std::string error;
    EXPECT_EQ(platform::loadLibraryBeside(reinterpret_cast<const void*>(&anchor), "libnot_there.so", &error), nullptr);
    EXPECT_NE(error.find("libnot_there.so"), std::string::npos) << error;

    error.clear();
    EXPECT_EQ(platform::loadLibraryBeside(nullptr, "libplatform_test_beside.so", &error), nullptr);
    EXPECT_FALSE(error.empty());

    // Null handles must be harmless, so a caller can clean up after a failed load.
    EXPECT_EQ(platform::findSymbol(nullptr, "x"), nullptr);
    platform::closeLibrary(nullptr);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE

// The test program of the virtual machine. It ends with one line "N passed, M failed" (a skipped test
// counts as failed: nothing here may be left out silently), which the host script looks for.
//
// `--unprivileged-access` instead prints what discovery and the uinput backend make of this user's rights
// (the access test runs it as nobody).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace zeb::test {
std::string unprivilegedAccessReport();
}

namespace {

class Summary : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        std::printf("%d passed, %d failed\n", unit.successful_test_count(),
                    unit.failed_test_count() + unit.skipped_test_count());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--unprivileged-access") == 0) {
        std::fputs(zeb::test::unprivilegedAccessReport().c_str(), stdout);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Summary);
    return RUN_ALL_TESTS();
}

// Numbers read and print the same under a decimal-comma LC_NUMERIC: a
// German locale is compiled into the test's temporary folder.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "number_edit_support.h"
#include "ui/editors/expression.h"

namespace qv::test {
namespace {

class DecimalCommaLocale : public NumberEditTest {
protected:
    void SetUp() override {
        if (std::system("command -v localedef > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "localedef is missing: the decimal-comma locale cannot be made";
        folder = std::filesystem::temp_directory_path() / ("numedit_locale_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + (folder / "de_DE.UTF-8").string() + " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        (void)status;
        const char* previousPath = std::getenv("LOCPATH");
        if (previousPath) savedPath = previousPath;
        setenv("LOCPATH", folder.c_str(), 1);
        if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "localedef made no usable de_DE locale";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        if (std::string(probe) != "0,5") GTEST_SKIP() << "the locale has no decimal comma";
    }
    void TearDown() override {
        setlocale(LC_NUMERIC, "C");
        if (savedPath.empty())
            unsetenv("LOCPATH");
        else
            setenv("LOCPATH", savedPath.c_str(), 1);
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::string savedPath;
};

TEST_F(DecimalCommaLocale, TextsAndValuesDoNotFollowTheProcessLocale) {
    int32_t error = -1;
    EXPECT_EQ(evaluateExpression("2.5", &error), 2.5);
    EXPECT_EQ(error, 0);
    auto* f = field<QVNumberEditFloat>();
    f->setDigits(2);
    f->setValueDouble(0.5);
    EXPECT_EQ(textOf(f), "0.50");
    f->setDigits(-1);
    EXPECT_EQ(textOf(f), "0.5");
    char out[32];
    f->formatValue(out, sizeof out, 1234.25);
    EXPECT_STREQ(out, "1234.25");
    click(50, 20);
    typeText("2.5*2");
    tap(key::kEnter);
    EXPECT_EQ(f->getValueDouble(), 5.0);
}

} // namespace
} // namespace qv::test

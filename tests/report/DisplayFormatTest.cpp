/*
 * Runs report::formatValue over a table of values, format strings and expected texts, one
 * parameterized test per row. The fixture switches the default QLocale to Brazilian Portuguese
 * around each test, as the expected texts have "." between thousands and "," before decimals. The
 * rows take in sectioned number formats, blanked zeros, date formats and values without a format.
 */
#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "report/DisplayFormat.h"

namespace {

struct FormatCase {
    const char* name;
    QVariant value;
    QString format;
    bool blankWhenZero;
    QString expected;
};

class DisplayFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(DisplayFormatTest, FormatsLikeTheReportDesigner) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(report::formatValue(c.value, c.format, c.blankWhenZero), c.expected) << c.name;
}

// Month 12 and minute 05 differ, so "hh:mm" read as a month would show 18:12 instead of 18:05.
const QDateTime kClosing(QDate(2026, 12, 14), QTime(18, 5, 9));

// The day count 45000.5 lies 45000 days after 30/12/1899, which is 15/03/2023, and its half day is
// 12:00. Tests are named by index because the case names contain blanks, which gtest does not
// accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFormatTest,
    ::testing::Values(FormatCase{"thousands grouped", 1234567, "#,0;-#,0", false, "1.234.567"},
                      FormatCase{"negative section", -1234, "#,0;-#,0", false, "-1.234"},
                      FormatCase{"zero prints as zero", 0, "#,0;-#,0", false, "0"},
                      FormatCase{"blank when zero", 0.0, "#,0", true, ""},
                      FormatCase{"blank when zero keeps other numbers", 12, "", true, "12"},
                      FormatCase{"fixed decimals", 1234.5, "#,0.00", false, "1.234,50"},
                      FormatCase{"optional decimals", 3.14159, "0.##", false, "3,14"},
                      FormatCase{"zero section", 0, "0;-0;\"nada\"", false, "nada"},
                      FormatCase{"minutes after hours", kClosing, "dd/mm/yyyy hh:nn", false,
                                 "14/12/2026 18:05"},
                      FormatCase{"m after h is minutes", kClosing, "hh:mm", false, "18:05"},
                      FormatCase{"date only", kClosing, "dd/mm/yyyy", false, "14/12/2026"},
                      FormatCase{"date without format", QDate(2026, 12, 14), "", false, "14/12/2026"},
                      FormatCase{"null date prints nothing", QVariant(QMetaType(QMetaType::QDateTime)),
                                 "dd/mm/yyyy hh:nn", false, ""},
                      FormatCase{"day count as date", 45000.5, "dd/mm/yyyy hh:nn", false, "15/03/2023 12:00"},
                      FormatCase{"text as is", QStringLiteral("Câmara 1"), "", false, "Câmara 1"},
                      FormatCase{"whole double without decimals", 7.0, "", false, "7"},
                      FormatCase{"fraction with the regional separator", 2.5, "", false, "2,5"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::to_string(info.index); });

}  // namespace

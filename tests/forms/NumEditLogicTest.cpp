// The number logic of the numeric edit box: parsing, formatting, the key filter
// and the range check, without any window.
#include <gtest/gtest.h>

#include "GTestQt.h"
#include "NumEditLogic.h"

namespace {

using numedit::EditState;
using numedit::KeyVerdict;

// The decimal separator comes first, the grouping point second, so 1234.5 with two decimals reads
// "1.234,50". parse and formatFixed are handed the comma alone; filterKey and formatNumber take
// the pair.
const numedit::NumberFormat kBrazil{u',', u'.'};

// What the edit box shows after the filter's verdict: a passed character replaces
// the selection (or, for backspace, removes it or the character before the caret).
EditState typed(EditState s, QChar key, KeyVerdict verdict) {
    // Drop and Refuse type nothing here. For Drop the filter has already made its change in s
    // itself: a minus on "12,34" comes back as "-12,34" with the caret at 2.
    if (verdict != KeyVerdict::Pass) {
        return s;
    }
    if (key == QChar(numedit::kBackspace)) {
        if (s.selLength > 0) {
            s.text.remove(s.selStart, s.selLength);
        } else if (s.selStart > 0) {
            // The caret steps back first, then the character behind it goes: "12,34" with the
            // caret at 4 loses index 3 and gives "12,4", caret 3. At 0 there is nothing to remove.
            s.text.remove(--s.selStart, 1);
        }
    } else {
        // With no selection this inserts. Where the decimals are full the filter has already taken
        // one away: "12,34" at 3 arrives as "12,3", and the 5 makes it "12,53".
        s.text.replace(s.selStart, s.selLength, key);
        ++s.selStart;
    }
    s.selLength = 0;
    return s;
}

// One keystroke: the text and selection before it, the verdict due from the filter, and the text
// and caret after typed() has carried that verdict out.
struct KeyCase {
    const char* what;
    QString text;
    int selStart;
    int selLength;
    QChar key;
    int decimals;
    KeyVerdict verdict;
    QString resultText;
    int resultCaret;
};

TEST(NumEditLogicTest, KeyFilterFollowsTheFourSteps) {
    const QChar backspace(numedit::kBackspace);
    const KeyCase cases[] = {
        {"minus toggles the sign, caret stays behind the 1", "12,34", 1, 0, u'-', 2, KeyVerdict::Drop,
         "-12,34", 2},
        {"second separator moves the caret behind the first", "12,34", 2, 0, u',', 2, KeyVerdict::Drop,
         "12,34", 3},
        {"new separator cuts surplus decimals", "1234", 1, 0, u',', 2, KeyVerdict::Pass, "1,23", 2},
        {"full decimals, caret at the end: refused", "12,34", 5, 0, u'5', 2, KeyVerdict::Refuse, "12,34", 5},
        {"typing inside full decimals pushes the last out", "12,34", 3, 0, u'5', 2, KeyVerdict::Pass, "12,53",
         4},
        {"a point becomes the decimal separator", "12", 2, 0, u'.', 2, KeyVerdict::Pass, "12,", 3},
        {"no separator with 0 decimals", "12", 2, 0, u',', 0, KeyVerdict::Refuse, "12", 2},
        {"nothing in front of the minus sign", "-5", 0, 0, u'3', 2, KeyVerdict::Refuse, "-5", 0},
        {"minus on a negative value removes the sign", "-5", 0, 0, u'-', 2, KeyVerdict::Drop, "5", 0},
        {"minus on zero with part selected: silent no-op", "0,00", 0, 1, u'-', 2, KeyVerdict::Drop, "0,00",
         0},
        {"minus with everything selected replaces it", "0,00", 0, 4, u'-', 2, KeyVerdict::Pass, "-", 1},
        {"minus in an empty box", "", 0, 0, u'-', 2, KeyVerdict::Pass, "-", 1},
        {"letters are refused", "12", 2, 0, u'a', 2, KeyVerdict::Refuse, "12", 2},
        {"backspace inside full decimals removes one character", "12,34", 4, 0, backspace, 2,
         KeyVerdict::Pass, "12,4", 3},
        {"backspace at the end of full decimals", "12,34", 5, 0, backspace, 2, KeyVerdict::Pass, "12,3", 4},
        {"digit replaces a selection inside the decimals", "12,34", 3, 2, u'9', 2, KeyVerdict::Pass, "12,9",
         4},
        {"paste at the end of full decimals is refused", "12,34", 5, 0, char16_t(22), 2, KeyVerdict::Refuse,
         "12,34", 5},
        {"Enter is refused", "12", 2, 0, u'\r', 2, KeyVerdict::Refuse, "12", 2},
    };
    for (const KeyCase& c : cases) {
        EditState s{c.text, c.selStart, c.selLength};
        QChar key = c.key;
        // key and s are variables because the filter may rewrite both: a typed point comes back as
        // a comma, and "1234" with the caret at 1 comes back as "123", so that the comma makes
        // "1,23".
        const KeyVerdict verdict = numedit::filterKey(key, s, c.decimals, kBrazil);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        const EditState after = typed(s, key, verdict);
        EXPECT_EQ(after.text, c.resultText) << c.what;
        EXPECT_EQ(after.selStart, c.resultCaret) << c.what;
    }
}

TEST(NumEditLogicTest, ParsesEveryDigitAndTheFirstSeparator) {
    const struct {
        QString text;
        // A text equal to this name counts as 0. With an empty name the digit in "NumEdit1" is
        // read as 1.
        QString name;
        double value;
    } cases[] = {
        {"-1.234,5", "", -1234.5},
        {"1,2,3", "", 1.23},
        {"abc12", "", 12},
        {"", "", 0},
        {"-", "", 0},
        {"-0,00", "", 0},
        {"NumEdit1", "NumEdit1", 0},
        {"NumEdit1", "", 1},
        {"12,", "", 12},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(numedit::parse(c.text, u',', c.name), c.value) << c.text.toStdString();
    }
}

// Rounding counts before the sign and the grouping: -0.001 becomes "0,00" with no minus, and
// 999.999 gains a digit and with it a point, "1.000,00".
TEST(NumEditLogicTest, FormatsFixedAndGrouped) {
    const struct {
        double value;
        int decimals;
        QString fixed;
        QString grouped;
    } cases[] = {
        {1234.5, 2, "1234,50", "1.234,50"},
        {-1234567.891, 2, "-1234567,89", "-1.234.567,89"},
        {0, 2, "0,00", "0,00"},
        {1234, 0, "1234", "1.234"},
        {123, 0, "123", "123"},
        {-0.001, 2, "0,00", "0,00"},
        {999.999, 2, "1000,00", "1.000,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numedit::formatFixed(c.value, c.decimals, u','), c.fixed) << c.value;
        EXPECT_EQ(numedit::formatNumber(c.value, c.decimals, kBrazil), c.grouped) << c.value;
    }
}

// Both limits belong to the range, and 0 with 0 stands for no limit, so 1e9 and -3 pass. Minimum 1
// with maximum 0 is still checked, which keeps 5 out.
TEST(NumEditLogicTest, RangeCheck) {
    const struct {
        double value, min, max;
        bool in;
    } cases[] = {
        {11, 1, 10, false}, {10, 1, 10, true}, {1, 1, 10, true},
        {5, 1, 0, false},   {1e9, 0, 0, true}, {-3, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numedit::inRange(c.value, c.min, c.max), c.in)
            << c.value << " in [" << c.min << ", " << c.max << "]";
    }
}

}  // namespace

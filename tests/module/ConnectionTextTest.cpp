/*
 * Checks how ConnectionText::parse splits a connection text into its four fields. A table of texts
 * runs through one parameterised test that compares field by field, and a separate test covers
 * accented text in the native encoding and a null pointer.
 */
#include <gtest/gtest.h>

#include "ConnectionText.h"
#include "GTestQt.h"

namespace {

// `expected` is filled in member order: server, user, password, default company.
struct Case {
    const char* name;
    const char* text;
    ConnectionText expected;
};

class ConnectionTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectionTextTest, Parses) {
    const ConnectionText got = ConnectionText::parse(GetParam().text);
    const ConnectionText& want = GetParam().expected;
    EXPECT_EQ(got.serverName, want.serverName);
    EXPECT_EQ(got.userName, want.userName);
    EXPECT_EQ(got.password, want.password);
    EXPECT_EQ(got.defaultCompany, want.defaultCompany);
}

// A key must match up to the equals sign: "SERVER NAME =s" leaves the server empty, while in "USER
// NAME= u" the blank belongs to the value. The last argument names each test after its row, so
// names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTextTest,
    ::testing::Values(
        Case{"crlf",
             "SERVER NAME=h:5/db\r\nUSER NAME=u\r\nPASSWORD=p\r\nDEFAULT COMPANY=1\r\n",
             {"h:5/db", "u", "p", "1"}},
        Case{"lf_and_cr", "SERVER NAME=h/db\nUSER NAME=u\rPASSWORD=p", {"h/db", "u", "p", ""}},
        Case{"lower_case_keys",
             "server name=s\nuser name=u\npassword=p\ndefault company=2",
             {"s", "u", "p", "2"}},
        Case{"blank_before_equals_is_another_key", "SERVER NAME =s\nUSER NAME= u", {"", " u", "", ""}},
        Case{"first_occurrence_wins", "PASSWORD=a\nPASSWORD=b", {"", "", "a", ""}},
        Case{"value_keeps_equals_and_blanks", "PASSWORD= x=y \nOTHER=1", {"", "", " x=y ", ""}},
        Case{"missing_keys_are_empty", "", {"", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionTextNativeTest, DecodesTheNative8BitEncoding) {
    const QByteArray native = QStringLiteral("USER NAME=joão\nPASSWORD=ç").toLocal8Bit();
    const ConnectionText got = ConnectionText::parse(native.constData());
    EXPECT_EQ(got.userName, QStringLiteral("joão"));
    EXPECT_EQ(got.password, QStringLiteral("ç"));
    // The cast gives the null pointer a type, so that the const char* overload is the one called.
    EXPECT_EQ(ConnectionText::parse(static_cast<const char*>(nullptr)).serverName, QString());
}

}  // namespace

/*
 * Checks the in-memory dataset as a row cursor and as a holder of field settings. Each test gets
 * its rows through fill, which defines two fields, appends numbered rows and then activates the
 * dataset. Navigation, field lookup and edits are checked on the result.
 */
#include <gtest/gtest.h>

#include "Dataset.h"
#include "Error.h"
#include "GTestQt.h"

namespace {

// Row numbers start at 1, so row index 1 holds CODIGO 2 and "linha 2"; with rows = 0 the dataset
// is active but empty.
void fill(data::Dataset& ds, int rows) {
    ds.defineFields({{QStringLiteral("CODIGO"), QMetaType(QMetaType::Int)},
                     {QStringLiteral("Descricao"), QMetaType(QMetaType::QString)}});
    for (int i = 1; i <= rows; ++i) {
        ds.appendRow({i, QStringLiteral("linha %1").arg(i)});
    }
    ds.activate();
}

TEST(DatasetTest, NavigatesLikeAClientDataset) {
    data::Dataset ds;
    fill(ds, 3);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next()) {
        seen << ds.fieldByName(QStringLiteral("descricao")).asString();
    }
    EXPECT_EQ(seen, QStringList({"linha 1", "linha 2", "linha 3"}));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("codigo")).asInteger(), 3);  // stays on the last row
    // The loop's last next() set eof without leaving row 3, so one prior() lands on row 2.
    ds.prior();
    EXPECT_EQ(ds.field(0).asInteger(), 2);
    ds.last();
    EXPECT_TRUE(ds.eof());

    data::Dataset empty;
    fill(empty, 0);
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.field(0).isNull());
}

TEST(DatasetTest, UnknownFieldNameRaisesItsMessage) {
    data::Dataset ds;
    fill(ds, 1);
    // The field is defined as "Descricao": lookup ignores letter case and gives the field object
    // itself.
    EXPECT_EQ(ds.findField(QStringLiteral("DESCRICAO")), &ds.field(1));
    try {
        ds.fieldByName(QStringLiteral("ATIVO"));
        FAIL() << "no error";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'ATIVO' not found"));
    }
}

TEST(DatasetTest, EditsRowsInMemoryAndKeepsFieldSettingsAcrossRefill) {
    data::Dataset ds;
    fill(ds, 2);
    ds.next();
    ds.field(0).setValue(20);
    EXPECT_EQ(ds.value(1, 0).toInt(), 20);
    EXPECT_EQ(ds.value(0, 0).toInt(), 1);

    ds.field(1).setProviderFlags(data::ProviderFlag::InKey);
    ds.field(1).setDisplayLabel(QStringLiteral("Descrição"));
    ds.close();
    // fill defines the same fields again, yet the flags and label must survive; the old rows must
    // not.
    fill(ds, 1);
    EXPECT_EQ(ds.field(1).providerFlags(), data::ProviderFlags(data::ProviderFlag::InKey));
    EXPECT_EQ(ds.field(1).displayLabel(), QStringLiteral("Descrição"));
    EXPECT_EQ(ds.recordCount(), 1);
}

}  // namespace

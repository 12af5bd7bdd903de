// Reports fed by the module's in-memory datasets, filled from the real server.
#include <functional>

#include <gtest/gtest.h>

#include "Dataset.h"
#include "GTestQt.h"
#include "Query.h"
#include "ReportBuilder.h"
#include "TestConnection.h"
#include "report/DatasetPipeline.h"

namespace {

using namespace report;

// The master gives three rows in two groups, and each group's header shows a value from a second
// dataset that is queried anew for that group while the layout runs.
TEST(DatasetPipelineTest, GroupsOfAQueryResultWithAHandlerThatReopensAChildDataset) {
    data::Connection connection;
    useTestDatabase(connection);

    data::Query masterQuery(connection);
    masterQuery.setSql(
        QStringLiteral("SELECT g, name FROM (VALUES (1, 'a'), (1, 'b'), (2, 'c')) v(g, name) ORDER BY 1, 2"));
    data::Dataset master(&masterQuery);
    master.open();
    data::Query countQuery(connection);
    // The cast gives the parameter a type, and the factor of ten tells the total from the group's
    // own number: group 2 gives 20.
    countQuery.setSql(QStringLiteral("SELECT CAST(:g AS INTEGER) * 10 AS total"));
    // The child dataset is left closed here; the header's handler opens it for the first time.
    data::Dataset counts(&countQuery);

    DatasetPipeline masterPipe(master);
    DatasetPipeline countPipe(counts);
    testreport::TestReport t;
    t.report.setDataPipeline(&masterPipe);
    Group& g = t.report.addGroup(QStringLiteral("G"));
    // Each group starts a page, so the two groups must give two pages.
    g.setNewPage(true);
    g.header().setHeight(5);
    g.header().add<DBText>(QStringLiteral("total"), QRectF(0, 0, 50, 5), &countPipe, QStringLiteral("TOTAL"));
    // As the chamber header does: reopen the per-group data from the master's current row.
    g.header().setBeforePrint([&](Band&) {
        // The order matters: the dataset is closed, the parameter takes the group of the master's
        // current row, and opening runs the query with it. This happens before the header prints,
        // so its text reads the new total.
        counts.close();
        countQuery.setParam(QStringLiteral("g"), master.fieldByName(QStringLiteral("G")).value());
        counts.open();
    });
    t.report.detail().setHeight(5);
    t.report.detail().add<DBText>(QStringLiteral("name"), QRectF(0, 0, 50, 5), &masterPipe,
                                  QStringLiteral("NAME"));

    const auto doc = t.layout();
    // ASSERT, because the texts of page 1 can be read only if there is a second page.
    ASSERT_EQ(doc->pageCount(), 2);
    EXPECT_EQ(testreport::pageTexts(*doc, 0), QStringList({"10", "a", "b"}));
    EXPECT_EQ(testreport::pageTexts(*doc, 1), QStringList({"20", "c"}));
}

// A text keeps its field's position until its pipeline's fields change: a dataset whose fields
// are made anew in another order, or rows given with other fields, print the field named.
TEST(DatasetPipelineTest, ATextFollowsItsFieldWhenTheFieldsChange) {
    using Fill = std::function<void(const QStringList& fields, const QList<QVariant>& row)>;
    data::Dataset dataset;
    DatasetPipeline datasetPipeline(dataset);
    MemoryPipeline memoryPipeline;
    // Each call defines the fields anew and appends one row whose values stand in the order of the
    // names; the dataset is made active last.
    const Fill fillDataset = [&](const QStringList& fields, const QList<QVariant>& row) {
        QList<data::FieldDef> defs;
        for (const QString& field : fields) {
            defs.append(data::FieldDef{field, QMetaType(QMetaType::QString), -1, 0, 0});
        }
        dataset.defineFields(defs);
        dataset.appendRow(row);
        dataset.activate();
    };
    const Fill fillMemory = [&](const QStringList& fields, const QList<QVariant>& row) {
        memoryPipeline.setData(fields, {row});
    };
    const std::pair<Pipeline*, Fill> pipelines[] = {{&datasetPipeline, fillDataset}, {&memoryPipeline, fillMemory}};
    for (const auto& [pipeline, fill] : pipelines) {
        // The text is made before the pipeline has been given fields and then lives through all
        // three fills, so a position it keeps can go stale: B is second, then first, then missing.
        const DBText text(QStringLiteral("t"), QRectF(0, 0, 10, 5), pipeline, QStringLiteral("B"));
        const PrintContext context;
        fill({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("a1"), QStringLiteral("b1")});
        EXPECT_EQ(text.text(context), QStringLiteral("b1"));
        // A position kept from the first fill would print "a2" here.
        fill({QStringLiteral("B"), QStringLiteral("A")}, {QStringLiteral("b2"), QStringLiteral("a2")});
        EXPECT_EQ(text.text(context), QStringLiteral("b2"));
        // A field that is no longer there prints as an empty text.
        fill({QStringLiteral("A")}, {QStringLiteral("a3")});
        EXPECT_EQ(text.text(context), QString());
    }
}

}  // namespace

// Writing a list of lots to the scratch table on the plant database of ./run:
// one row per round trip (InsertClausulaIn) against the whole list at once
// (InsertClausulaInLista). Run it as ./run exec build/bin/r08-bench-scratch.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "U_Global_Library.h"
#include "U_ZANTO7.h"

namespace {

constexpr int kChaveLotes = 4;

// Returns the distinct values 1 to count, so a list for 100 holds 1 to 100. Both benchmarks build
// it before their timed loop, which leaves the cost of building it out of the figures.
QList<TaggedValue> lots(int count) {
    QList<TaggedValue> values;
    values.reserve(count);
    for (int i = 1; i <= count; ++i) {
        values.append(TaggedValue::int32(i));
    }
    return values;
}

void RowByRow(benchmark::State& state) {
    const QList<TaggedValue> values = lots(int(state.range(0)));
    for (auto _ : state) {
        // The delete sits inside the timed loop, so each iteration writes the same values afresh
        // and its cost is part of the figure, here and in WholeList alike.
        DeleteClausulaIn(kChaveLotes);
        for (const TaggedValue& value : values) {
            InsertClausulaIn(kChaveLotes, value);
        }
    }
    // Counts rows over the whole run, so the items per second are rows per second: 50 iterations
    // of 1000 rows make 50000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RowByRow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void WholeList(benchmark::State& state) {
    const QList<TaggedValue> values = lots(int(state.range(0)));
    for (auto _ : state) {
        DeleteClausulaIn(kChaveLotes);
        InsertClausulaInLista(kChaveLotes, values);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Only 100 and 1000 are also run by RowByRow; the two larger sizes have no row-by-row figure to
// compare with.
BENCHMARK(WholeList)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Global_Library = new TGlobal_Library();
    data::Connection& c = Global_Library->DBXConnection;
    c.setDatabase(QStringLiteral("%1:%2/%3")
                      .arg(qEnvironmentVariable("R08_PG_SOCKET"), qEnvironmentVariable("R08_PG_PORT"),
                           qEnvironmentVariable("R08_TEST_DB")));
    c.setUserName(qEnvironmentVariable("R08_DB_LOGIN"));
    c.setPassword(qEnvironmentVariable("R08_DB_PASSWORD"));
    c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Global_Library;
    Global_Library = nullptr;
    return 0;
}

// A database session lost while report R08 is generated ends that generation:
// the screen's filters and the legends' keys lived in that session, so a report
// finished on a new one would come out unfiltered under the same header. The
// next generation, on a new session, is the report the screen asks for.
#include <functional>
#include <memory>

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Clock.h"
#include "CloseDialogHelper.h"
#include "Error.h"
#include "GTestQt.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "R08FixtureDay.h"
#include "ReportBuilder.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"
#include "U_ZANTO7.h"
#include "report/LayoutEngine.h"
#include "report/viewer/Viewer.h"

namespace {

using Window = TF_RMapeamentoCamaraResfriamentoV7;
const QDate kDay(2026, 12, 14);
const QString kLostSession = QStringLiteral("A conexão com o banco de dados foi perdida");

int backendPid() {
    return ::backendPid(mainConnection());
}


// One kind of filter on the screen, which leaves out part of the fixture day.
struct Filter {
    const char* name;
    QPlainTextEdit* Window::*memo;
    const char* lines;
};

class R08LostSessionTest : public ::testing::TestWithParam<Filter> {
protected:
    static void SetUpTestSuite() { r08fixture::loadDay(); }

    void SetUp() override {
        CriarDialogosPesquisa();
        window = std::make_unique<Window>(mainConnection());
        window->show();
        window->setDataAbate(kDay);
        (window.get()->*GetParam().memo)->setPlainText(QString::fromLatin1(GetParam().lines));
    }
    void TearDown() override {
        window.reset();
        LiberarDialogosPesquisa();
    }

    // What r08-report and Print do: the screen's keys, the master, every page, on one session.
    std::shared_ptr<report::Document> generate(const std::function<void()>& afterPrepare = {}) {
        data::SessionWork generation(mainConnection());
        EXPECT_TRUE(window->prepararRelatorio());
        if (afterPrepare) {
            afterPrepare();
        }
        auto doc = report::LayoutEngine::layout(window->ppRel);
        generation.check();
        return doc;
    }

    // The generation fails with the lost-session message, then the next one gives `expected`.
    void expectLostThenRight(const std::function<std::shared_ptr<report::Document>()>& generation,
                             const QStringList& expected) {
        expectSessionLost([&] { generation(); });
        window->modelo().dados().setAoAbrir({});
        EXPECT_EQ(testreport::allTexts(*generate()), expected);
    }

    core::ScopedClock clock{QDateTime(kDay, QTime(9, 30))};  // the same emission time on every page
    ModuleSession session;
    ui::MessageRecorder messages;
    std::unique_ptr<Window> window;
};

TEST_P(R08LostSessionTest, KilledWhileIdleAfterTheScreenKeysEndsTheGeneration) {
    const QStringList filtered = testreport::allTexts(*generate());
    expectLostThenRight([&] { return generate([] { terminateBackend(backendPid()); }); }, filtered);
}

TEST_P(R08LostSessionTest, KilledBeforeTheScratchWritesEndsTheGeneration) {
    const QStringList filtered = testreport::allTexts(*generate());
    terminateBackend(backendPid());
    expectLostThenRight([&] { return generate(); }, filtered);
}

TEST_P(R08LostSessionTest, KilledBeforeTheLegendWritesEndsTheGeneration) {
    const QStringList filtered = testreport::allTexts(*generate());
    // The summary's rows are read; the legend keys are written next.
    window->modelo().dados().setAoAbrir([this](R08Datasets::Leitura leitura, const data::Dataset&) {
        if (leitura == R08Datasets::Leitura::Resumo) {
            terminateBackend(backendPid());
        }
    });
    expectLostThenRight([&] { return generate(); }, filtered);
}

TEST_P(R08LostSessionTest, VisualizaClosesThePreviewAndTheNextViewIsRight) {
    int killed = 0;
    window->modelo().dados().setAoAbrir([&](R08Datasets::Leitura leitura, const data::Dataset&) {
        if (leitura == R08Datasets::Leitura::Lotes && killed++ == 0) {
            terminateBackend(backendPid());
        }
    });
    // The preview closes by itself; should it stay, the helper closes it after a while.
    ui::CloseDialogHelper helper([&](QDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000));
    });
    window->B_Visualiza->click();
    EXPECT_FALSE(helper.closedByHelper());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Error);
    EXPECT_TRUE(messages.messages().at(0).text.startsWith(kLostSession))
        << messages.messages().at(0).text.toStdString();

    window->modelo().dados().setAoAbrir({});
    const QStringList filtered = testreport::allTexts(*generate());
    int pages = 0;
    ui::CloseDialogHelper again([&](QDialog& dialog) {
        auto* preview = qobject_cast<TCF_Preview7*>(&dialog);
        ASSERT_TRUE(preview);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->ppViewer1->isGenerating(); }, 20000));
        EXPECT_EQ(testreport::allTexts(*preview->ppViewer1->document()), filtered);
        pages = preview->ppViewer1->document()->pageCount();
    });
    window->B_Visualiza->click();
    EXPECT_TRUE(again.handled());
    EXPECT_GT(pages, 0);
    EXPECT_EQ(messages.messages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Filters, R08LostSessionTest,
                         ::testing::Values(Filter{"Lot", &Window::edtLote, "1"},
                                           Filter{"Chamber", &Window::edtCamara, "102"},
                                           Filter{"Destination", &Window::edtDestinos, "UE"}),
                         [](const ::testing::TestParamInfo<Filter>& info) { return std::string(info.param.name); });

}  // namespace

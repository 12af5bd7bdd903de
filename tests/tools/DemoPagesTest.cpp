// The printed pages of the demo days as a clerk files them: r08-report writes
// the demo day (14/12/2026) and the large day (15/12/2026) of the plant's demo
// database in both versions; poppler reads them back as an outside reader would.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "PlantDatabase.h"
#include "ReportProcess.h"

namespace {

constexpr double kMarginMm = 6.35;
constexpr int kDotsPerInch = 25;

struct DemoCase {
    const char* day;
    const char* version;
};

bool writeReport(const DemoCase& c, const QString& pdf) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(R08_REPORT_PROGRAM),
                  {QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"), QStringLiteral("1"),
                   QStringLiteral("--data"), QString::fromLatin1(c.day), QStringLiteral("--versao"),
                   QString::fromLatin1(c.version), QStringLiteral("--saida"), pdf});
    process.write(plantConnectionText().toUtf8());
    process.closeWriteChannel();
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Pages whose strip along an edge, as deep as the margin less a pixel, holds ink.
QStringList inkInTheMargins(const QString& pdf, const QString& dir) {
    const QString prefix = QDir(dir).filePath(QStringLiteral("page"));
    pdftext::run(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(kDotsPerInch), QStringLiteral("-gray"), pdf, prefix});
    const int strip = int(kMarginMm / 25.4 * kDotsPerInch) - 1;
    QStringList out;
    const QStringList files = QDir(dir).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QImage image(QDir(dir).filePath(file));
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            const bool edgeRow = y < strip || y >= image.height() - strip;
            for (int x = 0; x < image.width(); ++x) {
                if ((edgeRow || x < strip || x >= image.width() - strip) && qGray(image.pixel(x, y)) < 245) {
                    ++ink;
                }
            }
        }
        if (ink > 0) {
            out << QStringLiteral("%1: %2 pixels").arg(file).arg(ink);
        }
    }
    EXPECT_GT(files.size(), 0);
    return out;
}

class DemoPagesTest : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoPagesTest, KeepTheMarginsNameTheChamberOnEveryPageAndHeadOnlyTheSummaryRows) {
    const DemoCase& c = GetParam();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("R08.pdf"));
    ASSERT_TRUE(writeReport(c, pdf));

    EXPECT_EQ(inkInTheMargins(pdf, dir.path()), QStringList());

    // A chamber's first page has its header, with the maturation box beside the
    // chamber bar; every later one the continuation bar; then the summary pages.
    static const QRegularExpression header(QStringLiteral("Câmara:\\s+(\\S.*?)\\s{2,}(SEM )?MATURAÇÃO"));
    static const QRegularExpression continued(QStringLiteral("Câmara:\\s+(\\S.*?) \\(continuação\\)"));
    const QStringList pages = pdftext::text(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 2);
    // The summary's headings top the pages of its rows; the pages after them
    // hold legends (or the signatures) without headings.
    QString chamber;
    int summaryPages = 0;
    bool rowsEnded = false;
    for (int page = 0; page < pages.size(); ++page) {
        const QString& text = pages[page];
        if (const auto m = header.match(text); m.hasMatch()) {
            chamber = m.captured(1);
            EXPECT_EQ(summaryPages, 0) << "page " << page + 1;
        } else if (const auto m = continued.match(text); m.hasMatch()) {
            EXPECT_EQ(m.captured(1), chamber) << "page " << page + 1;
        } else {
            ++summaryPages;
            const bool headings = text.contains(QStringLiteral("Motivo Desclassificação")) &&
                                  text.contains(QStringLiteral("Desclassificadas"));
            if (headings) {
                EXPECT_FALSE(rowsEnded) << "page " << page + 1 << ": summary headings after the rows ended";
            } else {
                EXPECT_GT(summaryPages, 1) << "page " << page + 1 << ": the summary starts without its headings";
                EXPECT_TRUE(text.contains(QStringLiteral("Legenda")) ||
                            text.contains(QStringLiteral("Inspetor da Rastreabilidade")))
                    << "page " << page + 1 << " names no chamber and holds neither summary rows nor legends";
                rowsEnded = true;
            }
        }
    }
    EXPECT_GT(summaryPages, 0);
    EXPECT_FALSE(chamber.isEmpty());
}

// Version 7 of the demo day leaves about 60 mm below the destination legend,
// room for the anomaly legend (version 6's third legend leaves too little).
TEST(DemoDayLastPage, TheAnomalyLegendStaysBelowTheOtherWhereItFits) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("R08.pdf"));
    ASSERT_TRUE(writeReport({"14/12/2026", "7"}, pdf));
    const QStringList pages = pdftext::text(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Legenda Anomalias")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Legenda Habilitações")));
}

// pdffonts names each embedded font as a subset: a six-letter tag and "+" before its name.
TEST(DemoDayFonts, AreNamedAsSubsets) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("R08.pdf"));
    ASSERT_TRUE(writeReport({"14/12/2026", "7"}, pdf));
    const QStringList lines = pdftext::run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 2);  // the regular and the bold face
    // name, type, encoding, emb, sub, uni, object, generation
    static const QRegularExpression subset(
        QStringLiteral("^[A-Z]{6}\\+\\S+\\s.*\\syes\\s+yes\\s+yes\\s+\\d+\\s+\\d+$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(subset.match(line).hasMatch()) << line.toStdString();
    }
}

// The large day's archive is painted in parts; written on one core it verifies on
// both: its pages do not depend on the machine that painted them.
TEST(DemoDayArchive, VerifiesWhateverTheCoresThatPaintedIt) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("R08.pdf"));
    const Result written = runReport({QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"),
                                      QStringLiteral("15/12/2026"), QStringLiteral("--saida"), pdf},
                                     Via::StandardInput, plantConnectionText(),
                                     QStringLiteral("exec taskset -c 0 \"$0\" \"$@\""));
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const Result checked = runReport({QStringLiteral("--verificar"), pdf}, Via::StandardInput, plantConnectionText());
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(": confere: "));
}

INSTANTIATE_TEST_SUITE_P(Days, DemoPagesTest,
                         ::testing::Values(DemoCase{"14/12/2026", "7"}, DemoCase{"14/12/2026", "6"},
                                           DemoCase{"15/12/2026", "7"}, DemoCase{"15/12/2026", "6"}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             return QStringLiteral("%1_v%2")
                                 .arg(QString::fromLatin1(info.param.day).left(2), info.param.version)
                                 .toStdString();
                         });

}  // namespace

/*
 * Sends a report to one of three places, chosen in open() by the text of saida: a file, standard
 * output by way of a spool, or a buffer that is dropped. The order is open(), writing into
 * device(), then finish(), which reports kWritten or a failure's exit code.
 */
#include "OutputTarget.h"

#include "ReportOptions.h"
#include "ReportRun.h"

namespace r08report {

bool OutputTarget::open(const QString& saida, QString* message) {
    m_saida = saida;
    if (!saida.isEmpty() && saida != u"-") {
        m_file = std::make_unique<core::OutputFile>(saida);
        QString why;
        if (!m_file->open(&why)) {
            *message = QStringLiteral("não foi possível gravar %1: %2").arg(saida, why);
            return false;
        }
        return true;
    }
    if (saida == u"-") {
        QString why;
        if (!m_standardOutput.open(&why)) {
            *message = QStringLiteral("não foi possível gravar a saída padrão: %1").arg(why);
            return false;
        }
        return true;
    }
    m_nowhere.open(QIODevice::WriteOnly);
    return true;
}

QIODevice& OutputTarget::device() {
    if (m_file) {
        return m_file->device();
    }
    return m_saida == u"-" ? m_standardOutput.device() : m_nowhere;
}

int OutputTarget::finish(QIODevice& out, QString* message) {
    if (m_file) {
        QString why;
        if (!m_file->commit(&why)) {
            *message = QStringLiteral("não foi possível gravar %1: %2").arg(m_saida, why);
            return kFailure;
        }
        return kWritten;
    }
    if (m_saida != u"-") {
        return kWritten;
    }
    int code = kWritten;
    // code holds the result of the latest piece, and the lambda returns false at the first
    // failure; with no piece at all it stays kWritten.
    m_standardOutput.sendEach([&](const QByteArray& piece) {
        code = writeStandardOutput(out, piece, message);
        return code == kWritten;
    });
    return code;
}

}  // namespace r08report

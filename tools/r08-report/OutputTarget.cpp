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
    m_buffer.open(QIODevice::WriteOnly);
    return true;
}

QIODevice& OutputTarget::device() {
    if (m_file) {
        return m_file->device();
    }
    return m_buffer;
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
    return m_saida == u"-" ? writeStandardOutput(out, m_buffer.data(), message) : kWritten;
}

}  // namespace r08report

#include "OutputFile.h"

#include <QSaveFile>

namespace core {

OutputFile::OutputFile(QString path) : m_path(std::move(path)), m_file(std::make_unique<QSaveFile>(m_path)) {}

OutputFile::~OutputFile() {
    cancel();
}

bool OutputFile::open(QString* error) {
    if (m_file->open(QIODevice::WriteOnly)) {
        return true;
    }
    *error = m_file->errorString();
    return false;
}

QIODevice& OutputFile::device() {
    return *m_file;
}

bool OutputFile::commit(QString* error) {
    if (m_file->commit()) {
        return true;
    }
    *error = m_file->errorString();
    return false;
}

void OutputFile::cancel() {
    if (m_file->isOpen()) {
        m_file->cancelWriting();
        m_file->commit();
    }
}

bool OutputFile::write(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& writer,
                       QString* error) {
    OutputFile file(path);
    QString why;
    if (!file.open(&why) || !writer(file.device(), &why) || !file.commit(&why)) {
        *error = why.isEmpty() ? file.m_file->errorString() : why;
        file.cancel();
        return false;
    }
    return true;
}

}  // namespace core

#pragma once

#include <functional>
#include <memory>

#include <QString>

class QIODevice;
class QSaveFile;

namespace core {

// A file that a saved document is written to: written aside and given its name
// only once complete, so that a failure leaves no half-written file and an older
// file of that name untouched. The one way every save of the module writes a file.
class OutputFile {
public:
    explicit OutputFile(QString path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& path() const { return m_path; }
    // False (why in error) when the file cannot be written.
    bool open(QString* error);
    QIODevice& device();
    // The written file takes its name; false (why in error) when it cannot.
    bool commit(QString* error);
    // Nothing written is kept (also what destruction does before a commit).
    void cancel();

    // Opens, writes and commits in one: false (why in error) leaves nothing behind.
    static bool write(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& writer,
                      QString* error);

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};

}  // namespace core

#pragma once

// Archived PDFs changed as someone with qpdf or a hex editor could change them.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

namespace pdfedits {

inline QByteArray readAll(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

inline QString writeAll(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return file;
}

// The file's objects edited through qpdf and written anew, as another tool would.
inline QString edited(const QString& in, const QString& out, const std::function<void(QPDF&)>& edit) {
    QPDF pdf;
    pdf.processFile(QFile::encodeName(in).constData());
    edit(pdf);
    QPDFWriter writer(pdf, QFile::encodeName(out).constData());
    writer.write();
    return out;
}

inline std::string streamText(QPDFObjectHandle stream) {
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The codes a font's ToUnicode map gives to characters (the writer's "<first> <last> [<u> …]" ranges).
inline std::map<QChar, QString> codesOf(QPDFObjectHandle font) {
    std::map<QChar, QString> out;
    const QString cmap = QString::fromStdString(streamText(font.getKey("/ToUnicode")));
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]{4})> <[0-9A-Fa-f]{4}> \\[([^\\]]*)\\]"));
    static const QRegularExpression unit(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    for (auto m = range.globalMatch(cmap); m.hasNext();) {
        const auto r = m.next();
        int code = r.captured(1).toInt(nullptr, 16);
        for (auto u = unit.globalMatch(r.captured(2)); u.hasNext(); ++code) {
            out[QChar(char16_t(u.next().captured(1).toInt(nullptr, 16)))] =
                QStringLiteral("<%1>").arg(code, 4, 16, QChar(u'0'));
        }
    }
    return out;
}

// One digit of a page's text made another in the page's content stream: the first glyph drawn
// as `from` in any of the page's fonts is drawn as `to` instead.
inline void changeDigit(QPDF& pdf, int page, QChar from, QChar to) {
    QPDFPageObjectHelper p = QPDFPageDocumentHelper(pdf).getAllPages().at(size_t(page));
    QPDFObjectHandle contents = p.getObjectHandle().getKey("/Contents");
    std::string text = streamText(contents);
    for (auto [name, font] : p.getAttribute("/Resources", false).getKey("/Font").ditems()) {
        std::map<QChar, QString> codes = codesOf(font);
        if (!codes.count(from) || !codes.count(to)) {
            continue;
        }
        // The font must be the one selected where the glyph is drawn: look after its Tf.
        const std::string selected = name + " ";
        const size_t tf = text.find(selected);
        const std::string glyph = codes[from].toStdString() + " Tj";
        const size_t at = tf == std::string::npos ? tf : text.find(glyph, tf);
        if (at != std::string::npos) {
            text.replace(at, glyph.size(), codes[to].toStdString() + " Tj");
            contents.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            return;
        }
    }
    ADD_FAILURE() << "no digit " << from.toLatin1() << " drawn on page " << page + 1;
}

}  // namespace pdfedits

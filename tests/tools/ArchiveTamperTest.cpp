// An archived PDF changed after it was written, as someone with qpdf or a hex editor could change
// it: --verificar must never answer "confere". A change to what a page shows differs (4) and names
// the page; a damaged file or metadata that no longer agrees with its seal cannot be checked (2).
#include <functional>
#include <map>
#include <set>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfEdits.h"
#include "R08Archive.h"
#include "R08FixtureDay.h"
#include "ReportProcess.h"
#include "report/PdfExport.h"
#include "report/PdfFinish.h"

namespace {

using namespace pdfedits;

// Carcass 1's B half hangs in chamber 10 instead of nowhere (as another day's run would print it).
const QString kMoveHalf = QStringLiteral(
    "UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado_b = 21 WHERE id_registro_abate = 1");
// NULL is the value the row had before kMoveHalf. The day is loaded once for a whole suite, so a
// test that moves the half has to put it back for the tests after it.
const QString kMoveHalfBack = QStringLiteral(
    "UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado_b = NULL WHERE id_registro_abate = 1");

// The archive's identification, as its metadata carries it.
r08::Identification identificationOf(const QString& pdf) {
    // Reads in two steps, the XMP packet out of the PDF and then the fields out of the packet,
    // with `why` carrying the reason of whichever step failed. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    QByteArray xmp;
    QString why;
    EXPECT_TRUE(report::readPdfXmp(pdf, &xmp, &why)) << why.toStdString();
    const std::optional<r08::Identification> id = r08::readIdentification(xmp, &why);
    EXPECT_TRUE(id) << why.toStdString();
    // After a failed read the test is already marked as failed; an empty identification lets it
    // run on without dereferencing an empty optional.
    return id.value_or(r08::Identification());
}

// A signature field on page 1 and in the document's form, as a signer adds it.
void addSignatureField(QPDF& pdf, QPDFObjectHandle field) {
    // The field has to be an indirect object, as both callers make it: the page's /Annots and the
    // form's /Fields then refer to one and the same object instead of holding two copies.
    QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
    field.replaceKey("/P", page);
    // getKey() gives a null object for a missing key, so this covers a page without annotations;
    // annotations already there are kept.
    if (!page.getKey("/Annots").isArray()) {
        page.replaceKey("/Annots", QPDFObjectHandle::newArray());
    }
    // A QPDFObjectHandle refers to shared data, so appending to the handle that getKey() returns
    // changes the page itself.
    page.getKey("/Annots").appendItem(field);
    // Any form the document had is replaced. In /SigFlags, 3 is 1 (the document has signatures)
    // plus 2 (it may only be appended to).
    pdf.getRoot().replaceKey("/AcroForm", QPDFObjectHandle::parse("<< /SigFlags 3 >>"));
    pdf.getRoot().getKey("/AcroForm").replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
}

// The metadata of a file replaced by the identification given, sealed anew.
void reseal(QPDF& pdf, const r08::Identification& id) {
    // The packet is built by the same functions of the report library that the test links, so a
    // forged identification gets a seal that agrees with it. What --verificar then finds wrong
    // must come from comparing the fields with the file or the database, not from a broken seal.
    report::PdfMetadata metadata = r08::pdfMetadata(id, id.programa);
    metadata.archival = true;
    const QByteArray xmp = report::xmpPacket(metadata, QStringLiteral("R08"));
    // The two null objects stand for /Filter and /DecodeParms: the new data is plain, and a filter
    // left over from the old stream would make it unreadable. The other calls of
    // replaceStreamData() here follow the same rule.
    pdf.getRoot().getKey("/Metadata").replaceStreamData(xmp.toStdString(), QPDFObjectHandle::newNull(),
                                                        QPDFObjectHandle::newNull());
}

// A picture of 160 by 60 pixels in one colour. The same colour gives the same bytes each time,
// which lets the logo test below restore the logo by building it again.
QByteArray bitmap(QRgb colour) {
    QImage logo(160, 60, QImage::Format_RGB32);
    logo.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "BMP");
    return bytes;
}

// The bytes travel as hexadecimal text, which needs no quoting inside the SQL literal; decode()
// turns them back into binary in the server.
void setLogo(QRgb colour) {
    testdb::Connection admin;
    admin.exec(QStringLiteral("UPDATE zanto_fis.empresa SET logotipo = decode('%1', 'hex') WHERE codigo_empresa = 1")
                   .arg(QString::fromLatin1(bitmap(colour).toHex())));
}

// Base of all suites here: archive() has the report program write a PDF of the fixture day,
// verify() has it check one against the database as it is at that moment. The static set-up is
// inherited, so it runs once for each derived suite too, and all tests of a suite share the
// database rows. A test that changes a row must therefore undo it.
class ArchiveTamperTest : public ::testing::Test {
protected:
    // The fixture day with a logo, so that the logo's picture is on every page.
    static void SetUpTestSuite() {
        // The day comes first because setLogo() is an UPDATE: without a row for company 1 it would
        // change nothing and report no error.
        r08fixture::loadDay();
        setLogo(qRgb(0, 90, 160));
    }
    static void TearDownTestSuite() { r08fixture::loadDay(); }

    // Returns the path even when the run failed, since EXPECT does not leave the function; a later
    // step then fails on the missing file, and the program's own error text is already in the
    // output.
    QString archive(const QString& name) {
        const QString file = dir.filePath(name);
        const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return file;
    }
    Result verify(const QString& file) { return runReport({QStringLiteral("--verificar"), file}); }

    // Each test has its own fixture object and so its own directory, removed with it. That is why
    // several tests can use the name R08.pdf.
    QTemporaryDir dir;
};

// One row of the table below: how to make the tampered file and what --verificar has to answer to
// it.
struct Tampering {
    const char* name;
    // Makes the tampered file from the original archive; dir for new files.
    std::function<QString(const QString& original, const QTemporaryDir& dir)> tamper;
    // Also selects the stream that is searched for `says`: 4 means standard output, another code
    // standard error.
    int exitCode;
    QString says;  // on standard output (4) or standard error (2)
};

class ArchiveTamperingTest : public ArchiveTamperTest, public ::testing::WithParamInterface<Tampering> {};

// The untouched archive must pass first. Otherwise a checker that rejects everything, or a fixture
// day that does not verify, would look like a detected tampering.
TEST_P(ArchiveTamperingTest, NeverConfere) {
    const QString original = archive(QStringLiteral("R08-linha10-14-12-2026.pdf"));
    Result r = verify(original);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();

    // Writes a new file and leaves the original as it was; the path returned is the one to verify.
    const QString tampered = GetParam().tamper(original, dir);
    r = verify(tampered);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err.toStdString() << r.out.toStdString();
    const QString said = GetParam().exitCode == 4 ? QString::fromUtf8(r.out) : r.err;
    EXPECT_TRUE(said.contains(GetParam().says)) << said.toStdString();
    // The answer is exactly one line, ended by its line break: a second message, or a stray
    // warning on the same stream, fails the test.
    EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
}

// The last argument names each case after its `name`, so names must be unique and made of letters,
// digits or underscores. The texts in `says` are matched as substrings, which is why some stop in
// the middle of a phrase.
INSTANTIATE_TEST_SUITE_P(
    Tamperings, ArchiveTamperingTest,
    ::testing::Values(
        Tampering{"DigitOnAPage",
                  [](const QString& in, const QTemporaryDir& d) {
                      // Pages are counted from 0 in the helpers and from 1 in the answer: index 0
                      // here is "páginas alteradas: 1" there.
                      return edited(in, d.filePath(QStringLiteral("digito.pdf")),
                                    [](QPDF& pdf) { changeDigit(pdf, 0, u'1', u'3'); });
                  },
                  4, QStringLiteral("páginas alteradas: 1 (Câmara: 2 - Dois")},
        Tampering{"LastPageRemoved",
                  [](const QString& in, const QTemporaryDir& d) {
                      // The sealed metadata still gives the old number of pages. The fixture day
                      // fills at least two, so a readable document remains and the answer is a
                      // difference (4), not a damaged file (2).
                      return edited(in, d.filePath(QStringLiteral("sem-pagina.pdf")), [](QPDF& pdf) {
                          QPDFPageDocumentHelper pages(pdf);
                          pages.removePage(pages.getAllPages().back());
                      });
                  },
                  4, QStringLiteral("no arquivo")},
        Tampering{"LogoReplaced",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("logo.pdf")), [](QPDF& pdf) {
                          // Each page is visited because the logo is on all of them, which is also
                          // why the expected answer lists pages 1 and 2. If the pages share one
                          // image object, it is simply given the same samples again.
                          for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
                              for (auto& [name, image] : page.getImages()) {
                                  // Another picture of the same size and colours, its samples plain.
                                  const int width = image.getDict().getKey("/Width").getIntValueAsInt();
                                  const int height = image.getDict().getKey("/Height").getIntValueAsInt();
                                  // Three bytes for each pixel, red, green and blue: ff 00 00. An
                                  // image of 160 by 60 pixels needs 9600 times 3, or 28800 bytes.
                                  // /Width and /Height stay in the dictionary, so the length has
                                  // to match them.
                                  std::string red;
                                  for (int i = 0; i < width * height; ++i) {
                                      red += "\xff";
                                      // A char, not a string: appending the literal "\0" would add
                                      // nothing, because it ends at its first byte.
                                      red += '\0';
                                      red += '\0';
                                  }
                                  image.replaceStreamData(red, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
                              }
                          }
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1, 2")},
        Tampering{"RangeZeroed",
                  [](const QString& in, const QTemporaryDir& d) {
                      QByteArray bytes = readAll(in);
                      // As many bytes go in as come out, so the file keeps its length and the
                      // offsets in its cross-reference table stay right; what is lost is the
                      // content of the objects hit. In a file of 100000 bytes these are bytes
                      // 50000 to 54095.
                      bytes.replace(bytes.size() / 2, 4096, QByteArray(4096, '\0'));
                      return writeAll(d.filePath(QStringLiteral("zerado.pdf")), bytes);
                  },
                  2, QStringLiteral("danificado")},
        Tampering{"Truncated",
                  [](const QString& in, const QTemporaryDir& d) {
                      const QByteArray bytes = readAll(in);
                      // A PDF is read from its end, where the trailer and the position of the
                      // cross-reference table are. Of 90000 bytes the first 60000 remain, without
                      // either.
                      return writeAll(d.filePath(QStringLiteral("truncado.pdf")), bytes.left(bytes.size() * 2 / 3));
                  },
                  2, QStringLiteral("não é um PDF legível")},
        Tampering{"InfoDateEdited",
                  [](const QString& in, const QTemporaryDir& d) {
                      // Only the Info dictionary changes; the XMP keeps the true date and its
                      // seal. The two dates must agree, so the archive is refused (2) before its
                      // pages matter. The new value reads 1 December 2026, 08:00, at offset zero.
                      return edited(in, d.filePath(QStringLiteral("info.pdf")), [](QPDF& pdf) {
                          pdf.getTrailer().getKey("/Info").replaceKey(
                              "/CreationDate", QPDFObjectHandle::newString("D:20261201080000+00'00'"));
                      });
                  },
                  2, QStringLiteral("CreationDate do dicionário Info")},
        Tampering{"XmpDateEdited",
                  [](const QString& in, const QTemporaryDir& d) {
                      // Edits the raw bytes instead of going through qpdf, which works because the
                      // XMP packet is stored uncompressed. One character is exchanged for one, so
                      // no offset in the file moves. The two cases after this one do the same.
                      QByteArray bytes = readAll(in);
                      static const QRegularExpression date(QStringLiteral("<xmp:CreateDate>(\\d{4})"));
                      // Latin-1 makes one character of each byte, so a position in the string is
                      // also a position in `bytes`. Decoding as UTF-8 would shift it after the
                      // first multi-byte sequence.
                      const auto m = date.match(QString::fromLatin1(bytes));
                      EXPECT_TRUE(m.hasMatch());
                      const int at = int(m.capturedStart(1));
                      // Offset 3 is the last digit of the year: 2026 becomes 2020, and a year
                      // ending in 0 ends in 1. The choice guarantees a real change.
                      bytes[at + 3] = bytes[at + 3] == '0' ? '1' : '0';
                      return writeAll(d.filePath(QStringLiteral("xmp.pdf")), bytes);
                  },
                  2, QStringLiteral("a data de criação do XMP")},
        Tampering{"UserEdited",
                  [](const QString& in, const QTemporaryDir& d) {
                      QByteArray bytes = readAll(in);
                      // The tag is 13 characters long, so this is the first character of the
                      // user's name.
                      const int at = int(bytes.indexOf("<r08:usuario>")) + 13;
                      // Replaced by x, or by y where it is x already, so that the byte differs
                      // whatever the login is called.
                      bytes[at] = bytes[at] == 'x' ? 'y' : 'x';
                      return writeAll(d.filePath(QStringLiteral("usuario.pdf")), bytes);
                  },
                  2, QStringLiteral("os metadados do relatório faltam ou foram alterados")},
        Tampering{"PageCountEdited",
                  [](const QString& in, const QTemporaryDir& d) {
                      QByteArray bytes = readAll(in);
                      const int at = int(bytes.indexOf("<r08:paginas>")) + 13;
                      // The first digit of the page count: 2 becomes 9, and a 9 becomes 8. The
                      // seal is left alone and no longer fits, so the answer is 2; the next case
                      // makes the same kind of claim with a fitting seal and gets 4.
                      bytes[at] = bytes[at] == '9' ? '8' : '9';
                      return writeAll(d.filePath(QStringLiteral("paginas.pdf")), bytes);
                  },
                  2, QStringLiteral("os metadados do relatório faltam ou foram alterados")},
        // The seal recomputed with another page count: the file's own pages contradict it.
        Tampering{"PageCountResealed",
                  [](const QString& in, const QTemporaryDir& d) {
                      r08::Identification id = identificationOf(in);
                      // An archive of 2 pages now claims 3 under a seal that agrees.
                      ++id.paginas;
                      return edited(in, d.filePath(QStringLiteral("paginas-reselado.pdf")),
                                    [&](QPDF& pdf) { reseal(pdf, id); });
                  },
                  4, QStringLiteral(" nos campos selados, ")},
        // The writer the sealed fields name is the one the pages are made again with: another that
        // is known makes other pages, one that is not cannot be checked.
        Tampering{"WriterResealedAsQtsPaintEngine",
                  [](const QString& in, const QTemporaryDir& d) {
                      r08::Identification id = identificationOf(in);
                      id.escritorPaginas.clear();
                      return edited(in, d.filePath(QStringLiteral("escritor-qt.pdf")), [&](QPDF& pdf) {
                          reseal(pdf, id);
                          // The producer in the Info dictionary is changed along with the sealed
                          // field, so that the two do not contradict each other and the expected
                          // answer is about the pages, not about the metadata.
                          pdf.getTrailer().getKey("/Info").replaceKey(
                              "/Producer", QPDFObjectHandle::newUnicodeString(
                                               report::pdfProducer(report::PdfPageWriter::PaintEngine).toStdString()));
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1, 2")},
        Tampering{"WriterResealedAsUnknown",
                  [](const QString& in, const QTemporaryDir& d) {
                      r08::Identification id = identificationOf(in);
                      // The seal fits, but there is no way to make the pages again for comparison.
                      // That is "cannot be checked" (2) rather than "differs" (4), and the message
                      // quotes the name it did not know.
                      id.escritorPaginas = QStringLiteral("itens-9");
                      return edited(in, d.filePath(QStringLiteral("escritor-novo.pdf")),
                                    [&](QPDF& pdf) { reseal(pdf, id); });
                  },
                  2, QStringLiteral("de um modo que esta versão não conhece (itens-9)")},
        // What the glyphs look like: the text and its character map stay, the drawing changes.
        Tampering{"OneDrawnAsSevenByTheGlyphMap",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("cidtogid.pdf")), [](QPDF& pdf) {
                          // Done in each font returned for page 1, so that it does not matter
                          // which of them draws a given "1". In a pair for mapGlyphs() the first
                          // number is the one drawn, the second the one whose glyph it gets. The
                          // page's content stream is untouched, and text copied from it still
                          // reads "1".
                          for (QPDFObjectHandle font : fontsDrawing(pdf, 0, u'1', u'7')) {
                              mapGlyphs(pdf, font, {{cidOf(font, u'1'), cidOf(font, u'7')}});
                          }
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1")},
        Tampering{"OutlinesOfOneAndSevenSwapped",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("contornos.pdf")), [](QPDF& pdf) {
                          // at() throws when no font qualifies, which fails the test instead of
                          // reading past the end of an empty vector.
                          QPDFObjectHandle font = fontsDrawing(pdf, 0, u'1', u'7').at(0);
                          QPDFObjectHandle program = programOf(font);
                          // The way to an outline has two steps: cidOf() gives the character's
                          // number in the font, glyphOf() the glyph that number selects in the
                          // font program. The swap needs the latter. Afterwards "1" looks like "7"
                          // and "7" like "1", with codes and maps as they were.
                          program.replaceStreamData(
                              withGlyphsSwapped(streamText(program), quint32(glyphOf(font, cidOf(font, u'1'))),
                                                quint32(glyphOf(font, cidOf(font, u'7')))),
                              QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1")},
        Tampering{"FontProgramOfAnotherSubset",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("outro-subconjunto.pdf")), [](QPDF& pdf) {
                          const std::vector<QPDFObjectHandle> fonts = fontsDrawing(pdf, 0, u'1', u'7');
                          // ASSERT leaves only this lambda, so the test is marked as failed and
                          // still goes on to verify the file.
                          ASSERT_GE(fonts.size(), 2u);
                          // The first font keeps its codes, widths and character map but takes its
                          // outlines from the second, whose subset was made for other text.
                          programOf(fonts[0]).replaceStreamData(streamText(programOf(fonts[1])),
                                                                QPDFObjectHandle::newNull(),
                                                                QPDFObjectHandle::newNull());
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1")},
        // A new code whose map still says "1", drawn with the glyph of "7", for one digit of page 1.
        Tampering{"OneDigitDrawnAsSevenThroughANewCode",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("novo-codigo.pdf")), [](QPDF& pdf) {
                          // The callback is given a font and returns the string operand to draw in
                          // place of the digit. An empty answer turns the font down: without a "7"
                          // in its subset there is no glyph to borrow.
                          redrawDigit(pdf, 0, u'1', [&](QPDFObjectHandle font) {
                              if (!codesOf(font).count(u'7')) {
                                  return QString();
                              }
                              // The code must be one the font does not use yet; remapping a used
                              // one would change other text on the page as well.
                              const int added = unusedCode(font);
                              mapGlyphs(pdf, font, {{added, cidOf(font, u'7')}});
                              QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
                              std::string cmap = streamText(toUnicode);
                              // The entry has to stand before the closing keyword to count; were
                              // "endcmap" missing, insert() would throw. For code 42 it reads
                              // <002a> <0031>, where 0031 is the character "1". Text extraction
                              // thus finds the expected digit although a "7" is drawn.
                              cmap.insert(cmap.find("endcmap"), QStringLiteral("1 beginbfchar\n<%1> <0031>\nendbfchar\n")
                                                                    .arg(added, 4, 16, QChar(u'0'))
                                                                    .toStdString());
                              toUnicode.replaceStreamData(cmap, QPDFObjectHandle::newNull(),
                                                          QPDFObjectHandle::newNull());
                              // The same four hexadecimal digits as in the map, since the codes
                              // are two bytes wide: 42 is written <002a>.
                              return QStringLiteral("<%1>").arg(added, 4, 16, QChar(u'0'));
                          });
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1 (Câmara: 2 - Dois")},
        // What a viewer does or shows beside the pages.
        Tampering{"JavaScriptOnOpening",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("javascript.pdf")), [](QPDF& pdf) {
                          // No page changes here, so the answer names the key of the document
                          // catalogue instead of a page. The doubled backslash leaves \( in the
                          // PDF source, a parenthesis inside a literal string.
                          pdf.getRoot().replaceKey(
                              "/OpenAction",
                              QPDFObjectHandle::parse("<< /S /JavaScript /JS (app.alert\\('Lote 7'\\);) >>"));
                      });
                  },
                  4, QStringLiteral("documento alterado: /OpenAction")},
        Tampering{"BookmarkRetitled",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("marcador.pdf")), [](QPDF& pdf) {
                          // Bookmarks belong to the document and not to a page, so a false title
                          // leaves every page equal. newUnicodeString() takes UTF-8 and encodes it
                          // as a PDF text string, which the "â" needs.
                          pdf.getRoot().getKey("/Outlines").getKey("/First").replaceKey(
                              "/Title", QPDFObjectHandle::newUnicodeString("Câmara: 9 - Nove"));
                      });
                  },
                  4, QStringLiteral("documento alterado: /Outlines")},
        Tampering{"FileAttached",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("anexo.pdf")), [](QPDF& pdf) {
                          // An attachment is reached through several levels: the catalogue's
                          // /Names, its /EmbeddedFiles, an array of name and file specification in
                          // pairs, and in the specification /EF with the stream that holds the
                          // content.
                          QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, std::string("lote;7\n"));
                          QPDFObjectHandle attachment = QPDFObjectHandle::parse("<< /Type /Filespec /F (lotes.csv) >>");
                          attachment.replaceKey("/EF", QPDFObjectHandle::newDictionary({{"/F", file}}));
                          pdf.getRoot().replaceKey(
                              "/Names", QPDFObjectHandle::newDictionary(
                                            {{"/EmbeddedFiles",
                                              QPDFObjectHandle::newDictionary(
                                                  {{"/Names", QPDFObjectHandle::newArray(
                                                                  {QPDFObjectHandle::newString("lotes.csv"),
                                                                   pdf.makeIndirectObject(attachment)})}})}}));
                      });
                  },
                  4, QStringLiteral("documento alterado: /Names")},
        Tampering{"AuthorAdded",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("autor.pdf")), [](QPDF& pdf) {
                          // Expected as a changed document (4), unlike the edited /CreationDate
                          // above (2): this entry is an addition that --verificar reports by its
                          // key.
                          pdf.getTrailer().getKey("/Info").replaceKey("/Author",
                                                                      QPDFObjectHandle::newString("Outro"));
                      });
                  },
                  4, QStringLiteral("documento alterado: /Info /Author")},
        Tampering{"LinkRunningJavaScriptOnPageTwo",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("link.pdf")), [](QPDF& pdf) {
                          // Index 1 is page 2, so this case also shows that the comparison goes
                          // beyond the first page.
                          QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(1).getObjectHandle();
                          if (!page.getKey("/Annots").isArray()) {
                              page.replaceKey("/Annots", QPDFObjectHandle::newArray());
                          }
                          // The rectangle covers a landscape A4 page, 842 by 595 points, and the
                          // border has width 0. The page looks the same but a click anywhere runs
                          // the script, so annotations have to count as part of the page.
                          page.getKey("/Annots").appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(
                              "<< /Type /Annot /Subtype /Link /Rect [0 0 842 595] /Border [0 0 0] "
                              "/A << /S /JavaScript /JS (app.alert\\('Lote 7'\\);) >> >>")));
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 2")},
        // A signature field as a signer adds it is the signature check's; one that shows something is not.
        Tampering{"SignatureFieldThatShowsSomething",
                  [](const QString& in, const QTemporaryDir& d) {
                      return edited(in, d.filePath(QStringLiteral("assinatura.pdf")), [](QPDF& pdf) {
                          // The appearance fills a blue rectangle of 200 by 40. /BBox has that
                          // size, and so has /Rect, from 20 to 220 and from 20 to 60, so it is
                          // shown unscaled.
                          QPDFObjectHandle look = QPDFObjectHandle::newStream(&pdf, std::string("0 0 1 rg 0 0 200 40 re f"));
                          look.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] >>"));
                          // /F 132 is 128 (locked) plus 4 (printed). The field differs from the
                          // accepted one in the rewrite tests by having an area and, through /AP
                          // below, something to show in it.
                          QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                              "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Assinatura) /F 132 /Rect [20 20 220 60] >>"));
                          field.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", look}}));
                          addSignatureField(pdf, field);
                      });
                  },
                  4, QStringLiteral("páginas alteradas: 1")}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.name); });

// Carcass 1's B half moved; an archive of before, its three fingerprints copied from a run of after
// and its seal recomputed, still shows the half where it was: its pages differ.
TEST_F(ArchiveTamperTest, AStaleArchiveResealedWithNewFingerprintsDiffersByItsPages) {
    // The order matters: this archive is written before the half moves and the next one after it,
    // so the two differ in their rows and not in how they were made.
    const QString stale = archive(QStringLiteral("antes.pdf"));
    testdb::Connection admin;
    admin.exec(kMoveHalf);
    const QString fresh = archive(QStringLiteral("depois.pdf"));
    r08::Identification id = identificationOf(stale);
    const r08::Identification now = identificationOf(fresh);
    // Without a difference the copying below would forge nothing, and the test would prove
    // nothing.
    ASSERT_NE(id.impressaoDigital, now.impressaoDigital);
    // With the fingerprints of the present rows and a fitting seal, the forged archive agrees with
    // the database in all that is compared by fingerprint. Only making the pages again and
    // comparing them can tell that it is stale.
    id.impressaoDigital = now.impressaoDigital;
    id.impressaoDigitalResumo = now.impressaoDigitalResumo;
    id.impressaoDigitalCamaras = now.impressaoDigitalCamaras;
    const QString forged =
        edited(stale, dir.filePath(QStringLiteral("reselado.pdf")), [&](QPDF& pdf) { reseal(pdf, id); });
    // Both checks run while the half is still moved, because --verificar compares with the
    // database of the moment. After the undo the stale pages would be right and the fresh ones
    // wrong.
    const Result r = verify(forged);
    const Result freshCheck = verify(fresh);
    admin.exec(kMoveHalfBack);

    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString() << r.out.toStdString();
    const QString answer = QString::fromUtf8(r.out);
    EXPECT_TRUE(answer.contains(QStringLiteral("difere"))) << answer.toStdString();
    // The summary fingerprint was copied, so it matches; the difference is reported although this
    // part says equal.
    EXPECT_TRUE(answer.contains(QStringLiteral("resumo igual"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("páginas alteradas:"))) << answer.toStdString();
    // Chamber 10 is where the half hangs now, so its page has to be among those named.
    EXPECT_TRUE(answer.contains(QStringLiteral("10 - Dez"))) << answer.toStdString();
    // The counterpart: an honest archive of the moved day passes, so the answer above is not just
    // a result of the database having changed.
    EXPECT_EQ(freshCheck.exitCode, 0) << freshCheck.out.toStdString();
}

// A file rewritten by qpdf with nothing changed (objects renumbered, streams recompressed, packed
// into object streams, linearized, content streams normalized) still shows the same pages and the
// same document: what is compared is what a reader sees, not how the file is laid out.
struct Rewrite {
    // One way of saving an archive again. `edit` works on the document before the writer exists,
    // `set` on the writer's options.
    const char* name;
    std::function<void(QPDFWriter&)> set;
    // Does nothing by default, so that a row that only sets writer options can leave it out.
    std::function<void(QPDF&)> edit = [](QPDF&) {};
};

class ArchiveRewriteTest : public ArchiveTamperTest, public ::testing::WithParamInterface<Rewrite> {};

// The reverse of the tampering suite: the bytes differ, often widely, and the answer must still be
// 0. It keeps the comparison from becoming so strict that an ordinary save by another tool counts
// as tampering.
TEST_P(ArchiveRewriteTest, ChangesNothingShownAndConfere) {
    const QString original = archive(QStringLiteral("R08.pdf"));
    const QString rewritten = dir.filePath(QStringLiteral("reescrito.pdf"));
    QPDF pdf;
    // qpdf takes file names as plain bytes, so the path goes through Qt's file name encoding. It
    // reads objects from this file as it needs them, even while writing, so the output has to be
    // another file.
    pdf.processFile(QFile::encodeName(original).constData());
    GetParam().edit(pdf);
    QPDFWriter writer(pdf, QFile::encodeName(rewritten).constData());
    GetParam().set(writer);
    // Nothing is written until this call, so the options have to be set before it.
    writer.write();
    const Result r = verify(rewritten);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
}

// QDF mode is the widest rewrite of these: it uncompresses streams and normalises content streams,
// so the comparison cannot rest on the bytes of either.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, ArchiveRewriteTest,
    ::testing::Values(Rewrite{"Resaved", [](QPDFWriter&) {}},
                      Rewrite{"ObjectStreams", [](QPDFWriter& w) { w.setObjectStreamMode(qpdf_o_generate); }},
                      Rewrite{"Linearized", [](QPDFWriter& w) { w.setLinearization(true); }},
                      Rewrite{"ContentNormalized", [](QPDFWriter& w) { w.setQDFMode(true); }},
                      // An invisible signature field added as a signer adds it: the signature check answers for it.
                      Rewrite{"InvisibleSignatureField",
                              [](QPDFWriter&) {}, [](QPDF& pdf) {
                                  // A rectangle without area and no /AP: there is nothing to see
                                  // on the page, though the field stands in the page's annotations
                                  // and in the form like the one that is refused above.
                                  QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                      "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Assinatura) /F 132 /Rect [0 0 0 0] "
                                      "/V << /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached >> >>"));
                                  addSignatureField(pdf, field);
                              }}),
    [](const ::testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

// The same pages printed for another login carry other letters in the footer, so their fonts are
// other subsets (other codes, other programs): an archive checked by another login still agrees.
TEST_F(ArchiveTamperTest, AnArchiveCheckedByAnotherLoginConfere) {
    const QString pdf = archive(QStringLiteral("R08.pdf"));
    // The name has to bring letters into the footer that page 1 does not have yet, or the font
    // subsets would come out the same. The ASSERT_NE below checks that it does.
    const QString login = QStringLiteral("r08_wkyjq");
    // Hexadecimal digits and hyphens only, so it needs no quoting in the SQL literal or in the
    // connection text.
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    testdb::Connection admin;
    // CREATE ROLE has no IF NOT EXISTS, hence the block. Roles belong to the server and not to the
    // database, so one from an earlier run may still be there; the grant is made only together
    // with the role.
    admin.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') "
                              "THEN CREATE ROLE %1 LOGIN; GRANT zanto_user TO %1; END IF; END $$")
                   .arg(login));
    // Outside the block above, so that a role which already existed gets this run's password too.
    admin.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(login, password));
    // Links the login to company 1, the one connectionText() names by default; a row left by an
    // earlier run is accepted.
    admin.exec(QStringLiteral("INSERT INTO zanto.usuario_empresa (usuario, codigo_empresa) VALUES ('%1', 1) "
                              "ON CONFLICT DO NOTHING")
                   .arg(login));
    QString text = testdb::connectionText();
    // The key is part of what is replaced, so the same letters elsewhere in the text, such as in
    // the database name or the password, stay as they are.
    text.replace(QStringLiteral("USER NAME=%1").arg(testdb::settings().login), QStringLiteral("USER NAME=%1").arg(login));
    text.replace(QStringLiteral("PASSWORD=%1").arg(testdb::settings().password), QStringLiteral("PASSWORD=%1").arg(password));

    const QString theirs = dir.filePath(QStringLiteral("outro.pdf"));
    // The other login's connection text is handed to the program on its standard input, for this
    // run and for the check below.
    const Result made = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), theirs}, Via::StandardInput, text);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The font programs page 1 draws its digits with, as raw bytes. A set makes the comparison
    // independent of the order of the fonts and of repeats.
    const auto programs = [](const QString& file) {
        QPDF read;
        read.processFile(QFile::encodeName(file).constData());
        std::set<std::string> out;
        for (QPDFObjectHandle font : fontsDrawing(read, 0, u'1', u'7')) {
            out.insert(streamText(programOf(font)));
        }
        return out;
    };
    // A precondition of the test: if both archives had the same programs, the checks below would
    // pass without ever meeting different subsets.
    ASSERT_NE(programs(theirs), programs(pdf)) << "the same subsets: the login's letters are on the page already";
    // Checked in both directions: the other login checks the first archive here, and the usual
    // login checks theirs below. Each time the pages are made again with subsets other than those
    // in the file.
    const Result r = runReport({QStringLiteral("--verificar"), pdf}, Via::StandardInput, text);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    const Result back = verify(theirs);
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString() << back.out.toStdString();
}

// The company's logo and its "print the emission date" setting are part of what an archive proves:
// changed in the database, the archive differs and says which.
struct Furniture {
    // One setting to change behind an archive's back; `undo` must restore exactly what the suite's
    // set-up left, and `says` is the part of the answer that names the setting.
    const char* name;
    QString change;
    QString undo;
    QString says;
};

class ArchiveFurnitureTest : public ArchiveTamperTest, public ::testing::WithParamInterface<Furniture> {};

// The change is undone right after the check and before anything is judged, so a failed
// expectation leaves the database ready for the next case.
TEST_P(ArchiveFurnitureTest, AChangeInTheDatabaseDiffers) {
    const QString pdf = archive(QStringLiteral("R08.pdf"));
    testdb::Connection admin;
    admin.exec(GetParam().change);
    const Result r = verify(pdf);
    admin.exec(GetParam().undo);
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString() << r.out.toStdString();
    const QString answer = QString::fromUtf8(r.out);
    EXPECT_TRUE(answer.contains(GetParam().says)) << answer.toStdString();
    // The rows of the day have not changed, so their summary still matches; the difference has to
    // come from the setting alone.
    EXPECT_TRUE(answer.contains(QStringLiteral("resumo igual"))) << answer.toStdString();
    // Matches both "1" and "1, 2", so it asks only that the list starts with page 1.
    EXPECT_TRUE(answer.contains(QStringLiteral("páginas alteradas: 1"))) << answer.toStdString();
    // With the setting restored the same file passes again: the difference came from the database,
    // and `undo` really put the old value back.
    EXPECT_EQ(verify(pdf).exitCode, 0);
}

// The logo's undo builds the picture from the colour that SetUpTestSuite() gives to setLogo(), so
// the two must be changed together. Otherwise the last check of the test fails, and later cases
// start from another logo.
INSTANTIATE_TEST_SUITE_P(
    Settings, ArchiveFurnitureTest,
    ::testing::Values(
        Furniture{"Logo",
                  QStringLiteral("UPDATE zanto_fis.empresa SET logotipo = decode('%1', 'hex') WHERE codigo_empresa = 1")
                      .arg(QString::fromLatin1(bitmap(qRgb(200, 30, 30)).toHex())),
                  QStringLiteral("UPDATE zanto_fis.empresa SET logotipo = decode('%1', 'hex') WHERE codigo_empresa = 1")
                      .arg(QString::fromLatin1(bitmap(qRgb(0, 90, 160)).toHex())),
                  QStringLiteral("logotipo alterado")},
        Furniture{"EmissionDate",
                  QStringLiteral("UPDATE zanto_pec.parametros SET data_emissao_relatorio = 0 WHERE codigo_empresa = 1"),
                  QStringLiteral("UPDATE zanto_pec.parametros SET data_emissao_relatorio = 1 WHERE codigo_empresa = 1"),
                  QStringLiteral("impressão da data de emissão alterada")}),
    [](const ::testing::TestParamInfo<Furniture>& info) { return std::string(info.param.name); });

// The evidence of the rows is what it was: the archive's fingerprint is the one --fingerprint prints,
// the logo and the setting beside it in fields of their own.
TEST_F(ArchiveTamperTest, TheRowsFingerprintStaysWhatFingerprintPrints) {
    const r08::Identification id = identificationOf(archive(QStringLiteral("R08.pdf")));
    // The same day arguments without --saida: the program prints the fingerprint on standard
    // output. trimmed() takes off the line break, which the metadata field does not have.
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--fingerprint")});
    EXPECT_EQ(QString::fromLatin1(r.out).trimmed(), id.impressaoDigital);
    EXPECT_EQ(id.logotipo.size(), 64);
    // The setting is stored as a word; "sim" goes with the value 1 in data_emissao_relatorio,
    // which the undo statement above restores.
    EXPECT_EQ(id.imprimeDataEmissao, QStringLiteral("sim"));
    EXPECT_TRUE(id.programa.startsWith(QStringLiteral("r08-report "))) << id.programa.toStdString();
}

}  // namespace

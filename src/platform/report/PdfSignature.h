#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPDF;
class QPDFObjectHandle;

// PDF files signed with a company's certificate, as any PDF reader checks them:
// PAdES baseline B-B (a detached CMS over SHA-256 with the signing-certificate-v2
// attribute, /SubFilter /ETSI.CAdES.detached), B-T with a time stamp. The key is a
// PKCS#12 file (an ICP-Brasil A1) or an object on a PKCS#11 token (an A3). Every
// cryptographic step is OpenSSL's.
namespace report {

class PdfSigner {
public:
    // The certificate and key of certificate: a PKCS#12 file, or a PKCS#11 URI ("pkcs11:token=…;object=…",
    // with "?module-path=…" for a module other than p11-kit's). secret is the file's passphrase or the
    // token's PIN; it is wiped here, whatever happens. timeStampUrl, when not empty, is the RFC 3161
    // authority (http) each signature is stamped by. Null (why in error) when the key cannot be used: a
    // wrong passphrase or PIN, no private key, a certificate expired or not yet valid, a file others can read.
    static std::shared_ptr<PdfSigner> load(const QString& certificate, QByteArray* secret,
                                           const QString& timeStampUrl, QString* error);
    ~PdfSigner();
    PdfSigner(const PdfSigner&) = delete;
    PdfSigner& operator=(const PdfSigner&) = delete;

    // The signer's certificate (DER).
    QByteArray certificate() const;

    // Adds the signature field (invisible, on the first page) and its dictionary, whose byte range and
    // contents wait to be filled; signed at time. The dictionary is returned.
    QPDFObjectHandle addSignatureField(QPDF& pdf, const QDateTime& time) const;
    // Signs the file written on descriptor fd (size bytes) whose signature dictionary starts at offset:
    // its byte range set to the whole file but the contents, and the contents the CMS over them.
    bool signWrittenFile(int fd, qint64 size, qint64 offset, const QDateTime& time, QString* error) const;

    // The key and its certificates (opaque).
    struct Key;

private:
    explicit PdfSigner(std::unique_ptr<Key> key);
    bool cms(const std::function<bool(const std::function<bool(const char*, qint64)>&)>& content,
             const QDateTime& time, QByteArray* der, QString* error) const;
    std::unique_ptr<Key> m_key;
};

// What a signed PDF's signature says of it.
struct PdfSignatureCheck {
    enum class State {
        Valid,      // intact, the certificate chains to a trust anchor and was valid at the signing time
        Altered,    // a signed byte changed, or bytes follow the signature
        Untrusted,  // intact, but the certificate does not chain to an anchor or was not valid then
        Unsigned,   // no signature
        Unreadable  // not a PDF that can be read
    };
    State state = State::Unreadable;
    QString why;          // what failed, in Portuguese
    QString signer;       // the certificate's common name
    QString cnpj;         // digits, when the certificate carries one (ICP-Brasil's 2.16.76.1.3.3)
    QDateTime time;       // the time stamp's, else the signer's claimed time
    bool timeStamped = false;
    QByteArray certificate;  // DER
};

// Checks the signature of a PDF file against the PEM certificates of trustAnchors (a file or a folder of
// them; empty: the system's store).
PdfSignatureCheck checkPdfSignature(const QString& fileName, const QString& trustAnchors);

// "11.222.333/0001-81".
QString formattedCnpj(const QString& digits);

}  // namespace report

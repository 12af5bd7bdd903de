// The engine API is how libp11 reaches a PKCS#11 token under OpenSSL 3.0.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "PdfSignature.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <QUrl>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/http.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "FileRanges.h"
#include "StandardErrorCapture.h"

namespace report {

namespace {

// Room for the CMS: the chain of an ICP-Brasil certificate (three of 4096-bit keys) and a time stamp
// with the authority's own chain fit in a third of it.
constexpr qint64 kContentsBytes = 32768;
// The byte range's placeholder: wide enough for any offset the written numbers take.
constexpr long long kRangePlaceholder = 9999999999LL;
// ICP-Brasil's otherName for a company's CNPJ.
const char* const kCnpjOid = "2.16.76.1.3.3";
// How long an authority may take to answer.
constexpr int kTimeStampSeconds = 30;

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

void freeBioAll(BIO* b) { BIO_free_all(b); }
void freeX509Stack(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }
void freeAsn1Integer(ASN1_INTEGER* i) { ASN1_INTEGER_free(i); }
void freeAsn1Time(ASN1_TIME* t) { ASN1_TIME_free(t); }
void freeGeneralNames(GENERAL_NAMES* n) { GENERAL_NAMES_free(n); }

using BioPtr = Owned<BIO, freeBioAll>;
using X509Ptr = Owned<X509, X509_free>;
using KeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;
using CertStack = Owned<STACK_OF(X509), freeX509Stack>;
using CmsPtr = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using StorePtr = Owned<X509_STORE, X509_STORE_free>;
using StoreCtxPtr = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
using TimePtr = Owned<ASN1_TIME, freeAsn1Time>;

// OpenSSL's last error as text, its queue emptied.
QString opensslError() {
    QString text;
    unsigned long code = 0;
    while ((code = ERR_get_error()) != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = QString::fromLatin1(buffer);  // the last is the closest to the cause
    }
    return text;
}

QString formatted(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QDateTime fromAsn1(const ASN1_TIME* time) {
    tm t{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &t) != 1) {
        return {};
    }
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC);
}

void wipe(QByteArray* secret) {
    if (!secret->isEmpty()) {
        OPENSSL_cleanse(secret->data(), size_t(secret->size()));
    }
    secret->clear();
}

// "pkcs11:" URIs name a token's object (RFC 7512).
bool isPkcs11Uri(const QString& text) {
    return text.startsWith(QLatin1String("pkcs11:"), Qt::CaseInsensitive);
}

// Why the certificate cannot sign now; empty when it can.
QString notValidNow(X509* cert) {
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0) {
        return QStringLiteral("o certificado venceu em %1").arg(formatted(fromAsn1(X509_get0_notAfter(cert))));
    }
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0) {
        return QStringLiteral("o certificado só vale a partir de %1")
            .arg(formatted(fromAsn1(X509_get0_notBefore(cert))));
    }
    return {};
}

QString commonName(X509* cert) {
    X509_NAME* name = X509_get_subject_name(cert);
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at < 0) {
        char line[512];
        X509_NAME_oneline(name, line, sizeof line);
        return QString::fromUtf8(line);
    }
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    const QString cn = length >= 0 ? QString::fromUtf8(reinterpret_cast<const char*>(text), length) : QString();
    OPENSSL_free(text);
    return cn;
}

// The CNPJ ICP-Brasil writes in the subject alternative name; empty when there is none.
QString cnpjOf(X509* cert) {
    const Owned<GENERAL_NAMES, freeGeneralNames> names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!names) {
        return {};
    }
    const Owned<ASN1_OBJECT, ASN1_OBJECT_free> wanted(OBJ_txt2obj(kCnpjOid, 1));
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
        ASN1_OBJECT* oid = nullptr;
        ASN1_TYPE* value = nullptr;
        if (!GENERAL_NAME_get0_otherName(sk_GENERAL_NAME_value(names.get(), i), &oid, &value) ||
            OBJ_cmp(oid, wanted.get()) != 0 || value == nullptr) {
            continue;
        }
        // An octet or a character string, by issuer.
        if (value->type == V_ASN1_OCTET_STRING || value->type == V_ASN1_PRINTABLESTRING ||
            value->type == V_ASN1_UTF8STRING || value->type == V_ASN1_IA5STRING) {
            const ASN1_STRING* s = value->value.asn1_string;
            QString digits = QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                                 ASN1_STRING_length(s));
            digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            return digits;
        }
    }
    return {};
}

// An RFC 3161 token over data from the authority at url: DER, or empty (why in error).
QByteArray timeStampToken(const QString& url, const unsigned char* data, int length, QString* error) {
    const QString failed = QStringLiteral("a autoridade de carimbo de tempo %1 ").arg(url);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(data, size_t(length), digest, &digestLength, EVP_sha256(), nullptr);
    const Owned<TS_REQ, TS_REQ_free> request(TS_REQ_new());
    const Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
    const Owned<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    unsigned char nonceBytes[8];
    RAND_bytes(nonceBytes, sizeof nonceBytes);
    nonceBytes[0] &= 0x7f;
    const Owned<ASN1_INTEGER, freeAsn1Integer> nonce(ASN1_INTEGER_new());
    const Owned<BIGNUM, BN_free> nonceNumber(BN_bin2bn(nonceBytes, sizeof nonceBytes, nullptr));
    BN_to_ASN1_INTEGER(nonceNumber.get(), nonce.get());
    TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get());
    TS_MSG_IMPRINT_set_msg(imprint.get(), digest, int(digestLength));
    TS_REQ_set_version(request.get(), 1);
    TS_REQ_set_msg_imprint(request.get(), imprint.get());
    TS_REQ_set_nonce(request.get(), nonce.get());
    TS_REQ_set_cert_req(request.get(), 1);
    const BioPtr body(BIO_new(BIO_s_mem()));
    i2d_TS_REQ_bio(body.get(), request.get());

    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    int tls = 0;
    if (!OSSL_HTTP_parse_url(url.toUtf8().constData(), &tls, nullptr, &host, &port, nullptr, &path, nullptr,
                             nullptr)) {
        *error = failed + QStringLiteral("não é um endereço http");
        return {};
    }
    BioPtr answer;
    if (tls == 0) {
        answer.reset(OSSL_HTTP_transfer(nullptr, host, port, path, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, 0, nullptr, "application/timestamp-query", body.get(),
                                        "application/timestamp-reply", 1, 1 << 20, kTimeStampSeconds, 0));
    }
    OPENSSL_free(host);
    OPENSSL_free(port);
    OPENSSL_free(path);
    if (tls != 0) {
        *error = failed + QStringLiteral("não é um endereço http (https não é aceito: a resposta já vem assinada)");
        return {};
    }
    if (!answer) {
        *error = failed + QStringLiteral("não respondeu: %1").arg(opensslError());
        return {};
    }
    const Owned<TS_RESP, TS_RESP_free> response(d2i_TS_RESP_bio(answer.get(), nullptr));
    if (!response) {
        *error = failed + QStringLiteral("não respondeu com um carimbo de tempo");
        return {};
    }
    const long status = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get())));
    if (status != 0 && status != 1) {
        *error = failed + QStringLiteral("recusou o pedido (estado %1)").arg(status);
        return {};
    }
    // The answer must be to this request: its imprint and nonce.
    TS_VERIFY_CTX* check = TS_REQ_to_TS_VERIFY_CTX(request.get(), nullptr);
    TS_VERIFY_CTX_set_flags(check, TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    const bool answersRequest = TS_RESP_verify_response(check, response.get()) == 1;
    TS_VERIFY_CTX_free(check);
    if (!answersRequest) {
        *error = failed + QStringLiteral("respondeu com um carimbo que não é deste pedido");
        return {};
    }
    PKCS7* token = TS_RESP_get_token(response.get());
    unsigned char* der = nullptr;
    const int derLength = i2d_PKCS7(token, &der);
    QByteArray out(reinterpret_cast<const char*>(der), std::max(derLength, 0));
    OPENSSL_free(der);
    return out;
}

}  // namespace

// The signer's key and certificates, used by one signature at a time (a token serves one).
struct PdfSigner::Key {
    X509Ptr certificate;
    CertStack chain;
    KeyPtr key;
    ENGINE* engine = nullptr;
    QString timeStampUrl;
    mutable std::mutex signing;

    ~Key() {
        key.reset();
        if (engine != nullptr) {
            ENGINE_finish(engine);
            ENGINE_free(engine);
        }
    }
};

namespace {

// The key and certificates of a PKCS#12 file, refused when others can read it, as ssh refuses such keys.
bool loadPkcs12(const QString& file, const QByteArray& passphrase, PdfSigner::Key* key, QString* error) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) {
        *error = QStringLiteral("o certificado %1 não pode ser lido: %2").arg(file, qt_error_string(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("o certificado %1 não é um arquivo PKCS#12 nem uma URI pkcs11:").arg(file);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        *error = QStringLiteral("o certificado %1 pode ser lido por outros usuários (permissões %2); "
                                "restrinja-o ao dono (chmod 600)")
                     .arg(file)
                     .arg(st.st_mode & 0777, 4, 8, QChar(u'0'));
        return false;
    }
    QFile in(file);
    if (st.st_size > (1 << 20) || !in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("o certificado %1 não pode ser lido").arg(file);
        return false;
    }
    const QByteArray bytes = in.readAll();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const Owned<PKCS12, PKCS12_free> p12(d2i_PKCS12(nullptr, &p, long(bytes.size())));
    if (!p12) {
        *error = QStringLiteral("o certificado %1 não é um arquivo PKCS#12 (A1)").arg(file);
        return false;
    }
    // A1 files made by older tools use algorithms OpenSSL 3 keeps in its legacy provider.
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    if (PKCS12_verify_mac(p12.get(), passphrase.constData(), int(passphrase.size())) != 1) {
        opensslError();
        *error = QStringLiteral("a senha do certificado %1 está errada").arg(file);
        return false;
    }
    EVP_PKEY* privateKey = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    if (PKCS12_parse(p12.get(), passphrase.constData(), &privateKey, &cert, &chain) != 1) {
        *error = QStringLiteral("o certificado %1 não pode ser aberto: %2").arg(file, opensslError());
        return false;
    }
    key->key.reset(privateKey);
    key->certificate.reset(cert);
    key->chain.reset(chain);
    if (!key->key || !key->certificate) {
        *error = QStringLiteral("o arquivo %1 não tem a chave privada do certificado").arg(file);
        return false;
    }
    return true;
}

// The key and certificate an URI names on a token, through libp11's engine, logged in with pin.
bool loadPkcs11(const QString& uri, const QByteArray& pin, PdfSigner::Key* key, QString* error) {
    // libp11 prints its failures (a refused login) by itself: the program says them in its own line.
    const core::StandardErrorCapture engineChatter;
    // "pkcs11:path?module-path=…": the query is for this program, the path for the engine.
    const qsizetype query = uri.indexOf(u'?');
    const QString object = query < 0 ? uri : uri.left(query);
    QString module;
    if (query >= 0) {
        const QUrlQuery attributes(uri.mid(query + 1));
        module = QUrl::fromPercentEncoding(attributes.queryItemValue(QStringLiteral("module-path")).toUtf8());
    }
    ENGINE_load_builtin_engines();
    ENGINE* engine = ENGINE_by_id("pkcs11");
    if (engine == nullptr) {
        *error = QStringLiteral("o motor PKCS#11 do OpenSSL (libengine-pkcs11-openssl) não está instalado");
        opensslError();
        return false;
    }
    const bool configured =
        (module.isEmpty() || ENGINE_ctrl_cmd_string(engine, "MODULE_PATH", module.toUtf8().constData(), 0) == 1) &&
        ENGINE_init(engine) == 1;
    if (!configured) {
        *error = QStringLiteral("o módulo PKCS#11 não pôde ser carregado: %1").arg(opensslError());
        ENGINE_free(engine);
        return false;
    }
    key->engine = engine;
    // The PIN goes to the engine as text; its copy is wiped by the caller.
    QByteArray pinText = pin;
    pinText.append('\0');
    const bool pinSet = ENGINE_ctrl_cmd_string(engine, "PIN", pinText.constData(), 0) == 1;
    OPENSSL_cleanse(pinText.data(), size_t(pinText.size()));
    struct {
        const char* id;
        X509* cert;
    } certificate{nullptr, nullptr};
    const QByteArray objectText = object.toUtf8();
    certificate.id = objectText.constData();
    ENGINE_ctrl_cmd(engine, "LOAD_CERT_CTRL", 0, &certificate, nullptr, 1);
    key->certificate.reset(certificate.cert);
    if (!key->certificate) {
        opensslError();
        *error = QStringLiteral("o token não tem o certificado %1").arg(object);
        return false;
    }
    key->key.reset(pinSet ? ENGINE_load_private_key(engine, objectText.constData(), nullptr, nullptr) : nullptr);
    if (!key->key) {
        opensslError();
        *error = engineChatter.text().contains(QLatin1String("Login"), Qt::CaseInsensitive)
                     ? QStringLiteral("o PIN do token está errado ou bloqueado")
                     : QStringLiteral("o token não tem a chave privada de %1").arg(object);
        return false;
    }
    key->chain.reset(sk_X509_new_null());
    return true;
}

}  // namespace

PdfSigner::PdfSigner(std::unique_ptr<Key> key) : m_key(std::move(key)) {}

PdfSigner::~PdfSigner() = default;

std::shared_ptr<PdfSigner> PdfSigner::load(const QString& certificate, QByteArray* secret,
                                           const QString& timeStampUrl, QString* error) {
    auto key = std::make_unique<Key>();
    const bool loaded = isPkcs11Uri(certificate) ? loadPkcs11(certificate, *secret, key.get(), error)
                                                 : loadPkcs12(certificate, *secret, key.get(), error);
    wipe(secret);
    if (!loaded) {
        return nullptr;
    }
    if (X509_check_private_key(key->certificate.get(), key->key.get()) != 1) {
        opensslError();
        *error = QStringLiteral("a chave privada não é a do certificado %1").arg(commonName(key->certificate.get()));
        return nullptr;
    }
    if (const QString why = notValidNow(key->certificate.get()); !why.isEmpty()) {
        *error = QStringLiteral("%1 (%2)").arg(why, commonName(key->certificate.get()));
        return nullptr;
    }
    key->timeStampUrl = timeStampUrl;
    return std::shared_ptr<PdfSigner>(new PdfSigner(std::move(key)));
}

QByteArray PdfSigner::certificate() const {
    unsigned char* der = nullptr;
    const int length = i2d_X509(m_key->certificate.get(), &der);
    QByteArray out(reinterpret_cast<const char*>(der), std::max(length, 0));
    OPENSSL_free(der);
    return out;
}

QPDFObjectHandle PdfSigner::addSignatureField(QPDF& pdf, const QDateTime& time) const {
    // "D:YYYYMMDDHHmmSSZ": the claimed time, as the CMS states it.
    const std::string when =
        "D:" + time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + "Z";
    QPDFObjectHandle range = QPDFObjectHandle::newArray();
    for (const long long n : {0LL, kRangePlaceholder, kRangePlaceholder, kRangePlaceholder}) {
        range.appendItem(QPDFObjectHandle::newInteger(n));
    }
    QPDFObjectHandle signature = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    signature.replaceKey("/Type", QPDFObjectHandle::newName("/Sig"));
    signature.replaceKey("/Filter", QPDFObjectHandle::newName("/Adobe.PPKLite"));
    signature.replaceKey("/SubFilter", QPDFObjectHandle::newName("/ETSI.CAdES.detached"));
    signature.replaceKey("/ByteRange", range);
    // Binary zeros: written as a hex string, filled in once the ranges are known.
    signature.replaceKey("/Contents", QPDFObjectHandle::newString(std::string(size_t(kContentsBytes), '\0')));
    signature.replaceKey("/M", QPDFObjectHandle::newString(when));
    signature.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(commonName(m_key->certificate.get()).toStdString()));

    QPDFObjectHandle page = pdf.getAllPages().front();
    QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Assinatura) /F 132 /Rect [ 0 0 0 0 ] >>"));
    field.replaceKey("/V", signature);
    field.replaceKey("/P", page);
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) {
        annots = QPDFObjectHandle::newArray();
        page.replaceKey("/Annots", annots);
    }
    annots.appendItem(field);
    QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    fields.appendItem(field);
    form.replaceKey("/Fields", fields);
    // Signatures exist, and the file is to be changed only by appending.
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
    pdf.getRoot().replaceKey("/AcroForm", form);
    return signature;
}

bool PdfSigner::signWrittenFile(int fd, qint64 size, qint64 offset, const QDateTime& time, QString* error) const {
    // The dictionary as written: its byte range and its contents' placeholder.
    QByteArray head(int(std::min<qint64>(size - offset, 2 * kContentsBytes + 4096)), '\0');
    if (::pread(fd, head.data(), size_t(head.size()), offset) != head.size()) {
        *error = QStringLiteral("não foi possível reler o PDF para assiná-lo: %1").arg(qt_error_string(errno));
        return false;
    }
    const qsizetype rangeKey = head.indexOf("/ByteRange");
    const qsizetype rangeOpen = head.indexOf('[', rangeKey);
    const qsizetype rangeClose = head.indexOf(']', rangeOpen);
    const qsizetype contentsKey = head.indexOf("/Contents");
    const qsizetype contentsOpen = head.indexOf('<', contentsKey);
    const qsizetype contentsClose = head.indexOf('>', contentsOpen);
    if (rangeKey < 0 || rangeClose < 0 || contentsKey < 0 || contentsClose != contentsOpen + 1 + 2 * kContentsBytes) {
        *error = QStringLiteral("o dicionário da assinatura não foi escrito como esperado");
        return false;
    }
    const qint64 before = offset + contentsOpen;
    const qint64 after = offset + contentsClose + 1;
    QByteArray range = QStringLiteral("[0 %1 %2 %3")
                           .arg(before)
                           .arg(after)
                           .arg(size - after)
                           .toLatin1();
    range = range.leftJustified(rangeClose - rangeOpen, ' ') + ']';
    if (!core::writeAt(fd, offset + rangeOpen, range)) {
        *error = QStringLiteral("não foi possível escrever a assinatura: %1").arg(qt_error_string(errno));
        return false;
    }
    QByteArray der;
    const bool signedRanges = cms(
        [&](const std::function<bool(const char*, qint64)>& take) {
            return core::readRange(fd, 0, before, take) && core::readRange(fd, after, size - after, take);
        },
        time, &der, error);
    if (!signedRanges) {
        return false;
    }
    if (der.size() > kContentsBytes) {
        *error = QStringLiteral("a assinatura (%1 bytes) não cabe no espaço reservado").arg(der.size());
        return false;
    }
    if (!core::writeAt(fd, before + 1, der.toHex())) {
        *error = QStringLiteral("não foi possível escrever a assinatura: %1").arg(qt_error_string(errno));
        return false;
    }
    return true;
}

bool PdfSigner::cms(const std::function<bool(const std::function<bool(const char*, qint64)>&)>& content,
                    const QDateTime& time, QByteArray* der, QString* error) const {
    const std::lock_guard lock(m_key->signing);
    const QString failed = QStringLiteral("não foi possível assinar o PDF: ");
    const CmsPtr signedData(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_DETACHED | CMS_BINARY | CMS_PARTIAL));
    CMS_SignerInfo* signer =
        signedData ? CMS_add1_signer(signedData.get(), m_key->certificate.get(), m_key->key.get(), EVP_sha256(),
                                     CMS_BINARY | CMS_CADES | CMS_NOSMIMECAP | CMS_PARTIAL)
                   : nullptr;
    if (signer == nullptr) {
        *error = failed + opensslError();
        return false;
    }
    for (int i = 0; i < sk_X509_num(m_key->chain.get()); ++i) {
        CMS_add1_cert(signedData.get(), sk_X509_value(m_key->chain.get(), i));
    }
    // The claimed time is the generation's, the one its pages print.
    const TimePtr claimed(ASN1_TIME_set(nullptr, time_t(time.toSecsSinceEpoch())));
    CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, claimed->type, claimed.get(), -1);
    CMS_set_detached(signedData.get(), 1);
    BIO* sink = CMS_dataInit(signedData.get(), nullptr);
    const bool fed = sink != nullptr && content([&](const char* data, qint64 length) {
        return BIO_write(sink, data, int(length)) == int(length);
    });
    const bool finished = fed && CMS_dataFinal(signedData.get(), sink) == 1;
    BIO_free_all(sink);
    if (!finished) {
        *error = failed + (fed ? opensslError() : QStringLiteral("o PDF não pôde ser lido"));
        return false;
    }
    if (!m_key->timeStampUrl.isEmpty()) {
        const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
        const QByteArray token =
            timeStampToken(m_key->timeStampUrl, ASN1_STRING_get0_data(value), ASN1_STRING_length(value), error);
        if (token.isEmpty()) {
            return false;
        }
        CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.constData(),
                                      int(token.size()));
    }
    unsigned char* bytes = nullptr;
    const int length = i2d_CMS_ContentInfo(signedData.get(), &bytes);
    *der = QByteArray(reinterpret_cast<const char*>(bytes), std::max(length, 0));
    OPENSSL_free(bytes);
    return length > 0;
}

// --- Checking -------------------------------------------------------------------------------------

namespace {

using State = PdfSignatureCheck::State;

// The trust anchors: every PEM certificate of a file or of a folder's files; the system's without one.
StorePtr trustStore(const QString& anchors, QString* error) {
    StorePtr store(X509_STORE_new());
    if (anchors.isEmpty()) {
        X509_STORE_set_default_paths(store.get());
        return store;
    }
    QStringList files;
    if (QFileInfo(anchors).isDir()) {
        for (const QString& name : QDir(anchors).entryList(QDir::Files, QDir::Name)) {
            files.append(QDir(anchors).filePath(name));
        }
    } else {
        files.append(anchors);
    }
    for (const QString& file : files) {
        if (X509_STORE_load_file(store.get(), QFile::encodeName(file).constData()) != 1) {
            opensslError();
            *error = QStringLiteral("--confianca: %1 não tem certificados PEM").arg(file);
            return nullptr;
        }
    }
    return store;
}

QString chainError(X509_STORE* store, X509* cert, STACK_OF(X509) * untrusted, const QDateTime& at) {
    const StoreCtxPtr context(X509_STORE_CTX_new());
    X509_STORE_CTX_init(context.get(), store, cert, untrusted);
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(context.get()), time_t(at.toSecsSinceEpoch()));
    if (X509_verify_cert(context.get()) == 1) {
        return {};
    }
    const int code = X509_STORE_CTX_get_error(context.get());
    opensslError();
    if (code == X509_V_ERR_CERT_HAS_EXPIRED || code == X509_V_ERR_CERT_NOT_YET_VALID) {
        return QStringLiteral("o certificado não era válido em %1 (%2)").arg(formatted(at),
                                                                            QString::fromLatin1(X509_verify_cert_error_string(code)));
    }
    return QStringLiteral("o certificado não se liga a uma raiz confiável (%1)")
        .arg(QString::fromLatin1(X509_verify_cert_error_string(code)));
}

// The signed attribute's or the time stamp's time, the stamp checked over the signature value.
QString signingTime(CMS_SignerInfo* signer, X509_STORE* store, STACK_OF(X509) * untrusted,
                    PdfSignatureCheck* check) {
    const int stamp = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1);
    if (stamp >= 0) {
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(signer, stamp), 0);
        if (value == nullptr || value->type != V_ASN1_SEQUENCE) {
            return QStringLiteral("o carimbo de tempo não pode ser lido");
        }
        const unsigned char* p = value->value.sequence->data;
        const Owned<PKCS7, PKCS7_free> token(d2i_PKCS7(nullptr, &p, value->value.sequence->length));
        const Owned<TS_TST_INFO, TS_TST_INFO_free> info(token ? PKCS7_to_TS_TST_INFO(token.get()) : nullptr);
        if (!info) {
            return QStringLiteral("o carimbo de tempo não pode ser lido");
        }
        check->time = fromAsn1(TS_TST_INFO_get_time(info.get()));
        check->timeStamped = true;
        const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(signer);
        TS_VERIFY_CTX* verify = TS_VERIFY_CTX_new();
        X509_STORE_up_ref(store);
        TS_VERIFY_CTX_set_store(verify, store);
        TS_VERIFY_CTS_set_certs(verify, X509_chain_up_ref(untrusted));
        TS_VERIFY_CTX_set_data(verify, BIO_new_mem_buf(ASN1_STRING_get0_data(signature), ASN1_STRING_length(signature)));
        TS_VERIFY_CTX_set_flags(verify, TS_VFY_VERSION | TS_VFY_DATA | TS_VFY_SIGNATURE);
        const bool holds = TS_RESP_verify_token(verify, token.get()) == 1;
        TS_VERIFY_CTX_free(verify);
        if (!holds) {
            return QStringLiteral("o carimbo de tempo não confere ou sua autoridade não é confiável (%1)")
                .arg(opensslError());
        }
        return {};
    }
    const int at = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1);
    const ASN1_TYPE* value = at >= 0 ? X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, at), 0) : nullptr;
    if (value != nullptr && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME)) {
        check->time = fromAsn1(value->value.utctime);
    }
    return {};
}

}  // namespace

PdfSignatureCheck checkPdfSignature(const QString& fileName, const QString& trustAnchors) {
    PdfSignatureCheck check;
    const auto answer = [&](State state, const QString& why) {
        check.state = state;
        check.why = why;
        return check;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return answer(State::Unreadable, file.errorString());
    }
    const qint64 size = file.size();
    long long range[4] = {0, 0, 0, 0};
    std::string contents;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(fileName).constData());
        QPDFObjectHandle fields = pdf.getRoot().getKey("/AcroForm").getKey("/Fields");
        if (!fields.isArray()) {
            fields = QPDFObjectHandle::newArray();
        }
        bool found = false;
        // The signature covering the most of the file is the one that counts.
        for (QPDFObjectHandle field : fields.aitems()) {
            QPDFObjectHandle value = field.getKey("/V");
            QPDFObjectHandle byteRange = value.isDictionary() ? value.getKey("/ByteRange") : QPDFObjectHandle();
            if (!field.getKey("/FT").isNameAndEquals("/Sig") || !byteRange.isArray() ||
                byteRange.getArrayNItems() != 4 || !value.getKey("/Contents").isString()) {
                continue;
            }
            long long r[4];
            for (int i = 0; i < 4; ++i) {
                r[i] = byteRange.getArrayItem(i).isInteger() ? byteRange.getArrayItem(i).getIntValue() : -1;
            }
            if (!found || r[2] + r[3] > range[2] + range[3]) {
                std::copy(r, r + 4, range);
                contents = value.getKey("/Contents").getStringValue();
                found = true;
            }
        }
        if (!found) {
            return answer(State::Unsigned, QStringLiteral("o arquivo não está assinado"));
        }
    } catch (const std::exception& e) {
        return answer(State::Unreadable, QStringLiteral("não é um PDF legível: %1").arg(QString::fromStdString(e.what())));
    }
    const uchar* bytes = file.map(0, size);
    if (bytes == nullptr) {
        return answer(State::Unreadable, file.errorString());
    }
    const bool wellFormed = range[0] == 0 && range[1] > 0 && range[2] > range[1] && range[3] >= 0 &&
                            range[2] + range[3] <= size && bytes[range[1]] == '<' && bytes[range[2] - 1] == '>';
    if (!wellFormed) {
        return answer(State::Altered, QStringLiteral("o intervalo assinado não é o de uma assinatura inteira"));
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(contents.data());
    const CmsPtr signedData(d2i_CMS_ContentInfo(nullptr, &p, long(contents.size())));
    STACK_OF(CMS_SignerInfo)* signers = signedData ? CMS_get0_SignerInfos(signedData.get()) : nullptr;
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) != 1) {
        opensslError();
        return answer(State::Altered, QStringLiteral("a assinatura não é um CMS de um signatário"));
    }
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    CMS_set1_signers_certs(signedData.get(), nullptr, 0);
    X509* cert = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, &cert, &digestAlgorithm, nullptr);
    if (cert == nullptr) {
        opensslError();
        return answer(State::Altered, QStringLiteral("a assinatura não traz o certificado do signatário"));
    }
    check.signer = commonName(cert);
    check.cnpj = cnpjOf(cert);
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(cert, &der);
    check.certificate = QByteArray(reinterpret_cast<const char*>(der), std::max(derLength, 0));
    OPENSSL_free(der);

    // The content: every byte but the signature's own, through the digest the signer chose.
    const ASN1_OBJECT* digestOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digestAlgorithm);
    const EVP_MD* digest = EVP_get_digestbyobj(digestOid);
    const BioPtr hashed(BIO_new(BIO_f_md()));
    BIO_set_md(hashed.get(), digest);
    BIO_push(hashed.get(), BIO_new(BIO_s_null()));
    BIO_write(hashed.get(), bytes, int(range[1]));
    BIO_write(hashed.get(), bytes + range[2], int(range[3]));
    const bool contentHolds = digest != nullptr && CMS_SignerInfo_verify_content(signer, hashed.get()) == 1;
    const bool signatureHolds = CMS_SignerInfo_verify(signer) == 1;
    opensslError();
    if (!contentHolds || !signatureHolds) {
        return answer(State::Altered, contentHolds ? QStringLiteral("a assinatura não confere com o certificado")
                                                   : QStringLiteral("o conteúdo assinado foi alterado"));
    }
    if (range[2] + range[3] < size) {
        return answer(State::Altered, QStringLiteral("há %1 bytes depois do fim assinado (o arquivo foi alterado "
                                                     "depois de assinado)")
                                          .arg(size - range[2] - range[3]));
    }
    QString why;
    const StorePtr store = trustStore(trustAnchors, &why);
    if (!store) {
        return answer(State::Unreadable, why);
    }
    const CertStack untrusted(CMS_get1_certs(signedData.get()));
    why = signingTime(signer, store.get(), untrusted.get(), &check);
    if (!why.isEmpty()) {
        return answer(State::Untrusted, why);
    }
    if (!check.time.isValid()) {
        return answer(State::Untrusted, QStringLiteral("a assinatura não diz quando foi feita"));
    }
    why = chainError(store.get(), cert, untrusted.get(), check.time);
    return answer(why.isEmpty() ? State::Valid : State::Untrusted, why);
}

QString formattedCnpj(const QString& digits) {
    if (digits.size() != 14) {
        return digits;
    }
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(digits.left(2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12, 2));
}

}  // namespace report

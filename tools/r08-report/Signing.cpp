/*
 * Loads the certificate that signs reports and checks the signatures already in archives. Signing
 * starts with a secret from a file, standard input or the environment, which is trimmed and handed
 * to the PDF library; any failure on that path becomes a UsageError. Checking turns the library's
 * state into an exit code and a line of text, which the signature-only run prints for one file or
 * tallies over several. A batch asks a narrower question, whether a kept archive still bears an
 * intact signature by its own certificate, and there trust does not count.
 */
#include "Signing.h"

#include "ProcessSecrets.h"

#include <QFileInfo>
#include <QTextStream>


#include "ArchiveBatch.h"
#include "InputLimits.h"
#include "ReportRun.h"
#include "ReportSteps.h"
#include "report/PdfSignature.h"

namespace r08report {

namespace {

// A passphrase or a PIN is a line.
constexpr qint64 kSegredo = 4096;

// An option left empty means the environment; a given option wins and the variable is then not
// read here. Both sources go through the same trimming below.
QByteArray readSecret(const ReportOptions& options) {
    static const QString kOption = QStringLiteral("senha-assinatura");
    QByteArray secret;
    if (options.senhaAssinatura.isEmpty()) {
        // Taken from the environment and wiped before anything else ran, as the connection text is.
        std::optional<QByteArray> fromEnvironment = segredos::doAmbiente(segredos::Segredo::SenhaAssinatura);
        if (!fromEnvironment) {
            throw UsageError(QStringLiteral("--assinar: sem a senha do certificado; use --senha-assinatura "
                                            "ARQUIVO ou a variável R08_SENHA_ASSINATURA"));
        }
        secret = *std::move(fromEnvironment);
    } else {
        // A lone "-" reads standard input, anything else is a file's path. Both reads are given
        // the same limit, and the option's name to go with it.
        secret = options.senhaAssinatura == u"-" ? limites::lerEntradaPadrao(kOption, kSegredo)
                                                 : limites::lerArquivo(kOption, options.senhaAssinatura, kSegredo);
    }
    // The file's line ending is not part of it.
    while (secret.endsWith('\n') || secret.endsWith('\r')) {
        // The byte is overwritten before the chop, because chop only shortens the array and would
        // leave the old byte in its buffer. One character goes per turn, so "abc\r\n" loses the
        // \n, then the \r, and ends as "abc". A secret that itself ends in a line break therefore
        // cannot be given.
        secret[secret.size() - 1] = '\0';
        secret.chop(1);
    }
    return secret;
}

}  // namespace

std::shared_ptr<const report::PdfSigner> loadSigner(const ReportOptions& options) {
    // Null tells the caller that no signature was asked for; a signer that fails to load never
    // comes back as null but throws.
    if (options.assinar.isEmpty()) {
        return nullptr;
    }
    // A PIN in the URI would be on the command line, which every user of the machine can read.
    if (options.assinar.startsWith(QLatin1String("pkcs11:"), Qt::CaseInsensitive) &&
        (options.assinar.contains(QLatin1String("pin-value"), Qt::CaseInsensitive) ||
         options.assinar.contains(QLatin1String("pin-source"), Qt::CaseInsensitive))) {
        // Refused before the secret is read, so neither standard input nor the environment
        // variable is consumed for a URI that will not be used. The tests ignore case, so
        // "PKCS11:" and "PIN-VALUE" are caught too.
        throw UsageError(QStringLiteral("--assinar: o PIN não vai na URI do token; use --senha-assinatura ou "
                                        "R08_SENHA_ASSINATURA"));
    }
    QByteArray secret = readSecret(options);
    QString why;
    std::shared_ptr<const report::PdfSigner> signer =
        report::PdfSigner::load(options.assinar, &secret, options.carimboTempo, &why);
    // The library reports failure by a null signer and its reason in why; the throw makes it a
    // command line error, before anything is written.
    if (!signer) {
        throw UsageError(QStringLiteral("--assinar: %1").arg(why));
    }
    return signer;
}

// The answer starts as kUsage and not signed, so an early return needs to set only the text. The
// states then overwrite the code, and the text is complete for people in each case.
SignatureAnswer checkSignature(const QString& file, const QString& trustAnchors) {
    using State = report::PdfSignatureCheck::State;
    SignatureAnswer answer;
    // Checked before the PDF library opens the file; a non-empty result is the reason for refusal
    // and becomes the answer's text.
    const QString refused = limites::recusaDoArquivo(file, limites::kArquivoVerificado);
    if (!refused.isEmpty()) {
        answer.text = refused;
        return answer;
    }
    const report::PdfSignatureCheck check = report::checkPdfSignature(file, trustAnchors);
    // An altered or untrusted signature still counts as signed; only a missing one or an
    // unreadable file does not.
    answer.isSigned = check.state != State::Unsigned && check.state != State::Unreadable;
    answer.signer = check.signer;
    answer.cnpj = report::formattedCnpj(check.cnpj);
    // Shown in the machine's local time zone. A check that brought no valid time gives an empty
    // string here.
    answer.time = check.time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    switch (check.state) {
        case State::Valid:
            answer.code = kWritten;
            // The four values go in one arg call, which replaces all the markers in a single pass.
            // With chained calls, a signer's name containing "%2" would be taken for a marker.
            answer.text = QStringLiteral("assinatura válida de %1%2, em %3%4")
                              .arg(answer.signer,
                                   answer.cnpj.isEmpty() ? QString() : QStringLiteral(" (CNPJ %1)").arg(answer.cnpj),
                                   answer.time,
                                   check.timeStamped ? QStringLiteral(" (carimbo de tempo)") : QString());
            break;
        case State::Altered:
            answer.code = kDiffers;
            answer.text = QStringLiteral("assinatura inválida: %1").arg(check.why);
            break;
        case State::Untrusted:
            answer.code = kNaoConfiavel;
            answer.text = QStringLiteral("assinatura íntegra de %1, mas não confiável: %2").arg(answer.signer, check.why);
            break;
        case State::Unsigned:
        case State::Unreadable:
            answer.code = kUsage;
            answer.text = check.why;
            break;
    }
    return answer;
}

QString signatureDifference(const QString& file, const report::PdfSigner& signer) {
    using State = report::PdfSignatureCheck::State;
    // No trust anchors are passed, so a good signature may come back as Untrusted, which the next
    // test accepts along with Valid.
    const report::PdfSignatureCheck check = report::checkPdfSignature(file, {});
    // Trust is the inspector's to judge; the batch wants its own certificate's intact signature.
    if (check.state != State::Valid && check.state != State::Untrusted) {
        return QStringLiteral("sem uma assinatura íntegra: %1").arg(check.why);
    }
    // An intact signature is not enough: after the plant changes its certificate, archives signed
    // with the former one differ here and are written again.
    if (check.certificate != signer.certificate()) {
        return QStringLiteral("assinado por outro certificado (%1)").arg(check.signer);
    }
    return {};
}

int verifySignaturesOnly(const ReportOptions& options, QTextStream& err, QIODevice& out) {
    QString message;
    const auto write = [&](const QString& line) {
        // The newline is added here, so callers pass bare lines. The code returned is the write's,
        // not the signature's, and callers must stop on anything but kWritten.
        const int code = writeStandardOutput(out, (line + u'\n').toUtf8(), &message);
        if (code != kWritten) {
            err << kProgram << message << Qt::endl;
        }
        return code;
    };
    if (!checksMany(options.verificar)) {
        const QString& file = options.verificar.constFirst();
        const SignatureAnswer answer = checkSignature(file, options.confianca);
        // Only an unsigned, unreadable or refused file gets the prefix; the other texts already
        // state a verdict on the signature.
        const QString text = answer.code == kUsage && !answer.isSigned
                                 ? QStringLiteral("não pode ser verificado: %1").arg(answer.text)
                                 : answer.text;
        const int written = write(QFileInfo(file).fileName() + QStringLiteral(": ") + text);
        // A failed write outranks the verdict, since the reader never received it.
        return written != kWritten ? written : answer.code;
    }
    int counts[4] = {0, 0, 0, 0};  // valid, altered, untrusted, unreadable
    for (const QString& file : archivesNamed(options.verificar)) {
        const SignatureAnswer a = checkSignature(file, options.confianca);
        // Only the printed name goes through this; the check above uses the path as it is.
        const QString shown = valores::legivel(file);
        QString line;
        if (a.code == kWritten) {
            ++counts[0];
            // A valid file's line has five fields, the others three: state, file and reason.
            // Scripts must read the first field before counting on the rest.
            line = QStringLiteral("valida;%1;%2;%3;%4").arg(shown, a.signer, a.cnpj, a.time);
        } else if (a.code == kDiffers) {
            ++counts[1];
            line = QStringLiteral("alterada;%1;%2").arg(shown, a.text);
        } else if (a.code == kNaoConfiavel) {
            ++counts[2];
            line = QStringLiteral("nao_confiavel;%1;%2").arg(shown, a.text);
        } else {
            ++counts[3];
            line = QStringLiteral("ilegivel;%1;%2").arg(shown, a.text);
        }
        // The first failed write ends the batch without a total line, so a listing lacking that
        // line is incomplete.
        if (const int code = write(line); code != kWritten) {
            return code;
        }
    }
    const int written = write(QStringLiteral("total;validas=%1;alteradas=%2;nao_confiaveis=%3;ilegiveis=%4")
                                  .arg(counts[0])
                                  .arg(counts[1])
                                  .arg(counts[2])
                                  .arg(counts[3]));
    // The worst finding decides, not the most frequent: with 8 valid, 1 untrusted and 3 unreadable
    // the run returns kNaoConfiavel, and a single altered file would turn that into kDiffers.
    return written != kWritten ? written
           : counts[1] > 0     ? kDiffers
           : counts[2] > 0     ? kNaoConfiavel
           : counts[3] > 0     ? kUsage
                               : kWritten;
}

}  // namespace r08report

#pragma once

#include <memory>

#include <QString>

#include "ReportOptions.h"

class QIODevice;
class QTextStream;
namespace report {
class PdfSigner;
}

// r08-report's signatures: the plant's certificate loaded for --assinar, and the
// signature of an archive checked (--verificar, alone with --sem-banco).
namespace r08report {

// The signer --assinar names, its passphrase or PIN read from --senha-assinatura or
// R08_SENHA_ASSINATURA (then wiped from the environment); null without --assinar.
// Throws UsageError (exit 2) when the key cannot sign: nothing is written then.
std::shared_ptr<const report::PdfSigner> loadSigner(const ReportOptions& options);

// What an archive's signature says, as a line's text and the exit code it stands for:
// kWritten (valid), kDiffers (altered), kNaoConfiavel (untrusted), kUsage (unsigned or unreadable).
struct SignatureAnswer {
    int code = kUsage;
    bool isSigned = false;
    QString text;
    QString signer;
    QString cnpj;
    QString time;
};
SignatureAnswer checkSignature(const QString& file, const QString& trustAnchors);

// Why an archive a batch would keep must be written again: its signature is not an intact one
// by signer's certificate. Empty when it is.
QString signatureDifference(const QString& file, const report::PdfSigner& signer);

// --verificar --sem-banco: each file's signature alone. One file: "FILE: …"; several or a
// folder: one line per file and "total;validas=N;alteradas=N;nao_confiaveis=N;ilegiveis=N".
// 4 when any is altered, else 5 when any is untrusted, else 2 when any is unsigned or unreadable.
int verifySignaturesOnly(const ReportOptions& options, QTextStream& err, QIODevice& out);

}  // namespace r08report

#pragma once

#include <optional>
#include <stdexcept>

#include <QDate>
#include <QString>
#include <QStringList>

// The command line of r08-report: what a user would set on the report's screen,
// where the output goes, and where the connection text comes from (a file or
// standard input, else the environment: never the command line, which every user
// of the machine can read).
namespace r08report {

// Exit codes a script can rely on.
enum ExitCode {
    kWritten = 0,     // the PDF was written, or the report printed
    kFailure = 1,     // anything else: database unreachable, login refused, output not writable
    kUsage = 2,       // a wrong command line or a value that cannot be (a date, a lot, a line)
    kNoData = 3,      // the line, date and filters have no data
    kDiffers = 4,     // --verificar: the archive no longer matches the database
    kIncompleta = 4,  // --conciliacao-somente: some expected half is not on the map
    kNaoConfiavel = 5,  // --verificar: the file is intact, but its signer is not trusted (or was not valid then)
    // Standard output's reader went away while SIGPIPE is ignored: the code a shell
    // gives a program that SIGPIPE ended.
    kBrokenPipe = 141,
};

// A wrong command line or value; what() names it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct ReportOptions {
    int versao = 7;
    std::optional<double> linha;  // none: the line the screen offers first
    std::optional<QDate> data;    // none: the screen's default, today
    QStringList habilitacoes;     // one memo line each, as typed
    QStringList lotes;
    QStringList camaras;
    bool exibirConformePara = true;
    bool exibirAssinaturas = false;
    QString saida;  // a file (PDF, workbook or CSV), or "-" for standard output
    QString formato;  // "pdf", "xlsx" or "csv": from --formato, else saida's suffix, else "pdf"
    QString impressora;
    int copias = 1;
    bool fingerprint = false;         // print only the fingerprint of the rows
    bool conciliacao = false;         // tick "Exibir Conciliação"
    bool conciliacaoSomente = false;  // print only the reconciliation as text lines
    QStringList verificar;            // archived PDFs (or folders of them) to check against the database
    // A batch (--pasta): the archival PDF of every line (or those in linhas) and day of [de, ate].
    QString pasta;
    std::optional<QDate> de;
    std::optional<QDate> ate;
    QList<double> linhas;  // every --linha given, in order
    int tarefas = 0;       // generations or checks at once; 0: one per core
    QString conexao;                  // a file, "-" for standard input; empty: R08_CONEXAO
    // Signing: every PDF written signed with a PKCS#12 file or a PKCS#11 URI, its passphrase or PIN
    // from a file ("-": standard input) or R08_SENHA_ASSINATURA, stamped by an RFC 3161 authority.
    QString assinar;
    QString senhaAssinatura;
    QString carimboTempo;
    // Checking signatures: the PEM trust anchors (a file or a folder; empty: the system's), and
    // whether the signature alone is checked, with no database.
    QString confianca;
    bool semBanco = false;
    std::optional<int> atrasoMaximo;  // seconds a standby may be behind, when given (see StandbyCheck)

    // Throws UsageError. An empty optional means the help was asked for (text in help).
    static std::optional<ReportOptions> parse(const QStringList& arguments, QString* help);
};

// Values checked before anything reaches the database; each check throws
// UsageError with a message that names the option (or the connection text's
// line) and the limit, and shows the value with its control characters escaped.
namespace valores {

// The longest range of days a batch takes (ten years), and the most tasks at once.
constexpr int kDiasMaximos = 3660;
constexpr int kTarefasMaximas = 64;

// A memo line as the scratch table takes it: its CARACTER column holds 4,000 characters.
constexpr int kLinhaMaxima = 4000;

// Text with no control character other than tab, and at most maxLength characters (-1: any).
void verificarTexto(const QString& option, const QString& text, int maxLength = -1);
// A file path: as verificarTexto, and valid in the file system's encoding (UTF-8).
void verificarCaminho(const QString& option, const QString& path);
// A slaughter date typed as dd/mm/aaaa, of a year the plant's records can hold.
constexpr int kPrimeiroAno = 1900;
constexpr int kUltimoAno = 2099;
QDate verificarData(const QString& option, const QString& text);
// The filter lines (habilitações, lotes, câmaras) as the scratch table and the memos take them.
void verificarFiltros(const ReportOptions& options);
// USER NAME of the connection text: not blank.
void verificarUsuario(const QString& text);
// DEFAULT COMPANY of the connection text: a whole number, not blank.
double verificarEmpresa(const QString& text);
// The connection text names each key once: a key given twice would be read as its first line
// while a reader of the file may take the other.
void verificarChaves(const QString& connectionText);
// The value as a message shows it: control characters as \xNN.
QString legivel(const QString& text);

}  // namespace valores

// The connection text from the file (or standard input) the options name, else
// from the environment variable R08_CONEXAO, which is then removed from the
// process's environment. Throws UsageError when there is none or it cannot be read.
QString readConnectionText(const ReportOptions& options);

}  // namespace r08report

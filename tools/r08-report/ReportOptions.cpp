/*
 * Turns the command line into a ReportOptions, or throws UsageError at the first value or
 * combination it refuses. One table, kOpcoes, drives the registration with QCommandLineParser, the
 * check for repeats and the filling of the options. parse() gathers the given values by name in a
 * map, which the checks between options ask whether an option was typed, and then settles the
 * output and its format before it checks signing and texts. The connection text is read
 * separately, from the environment, standard input or a file, and both routes share one size
 * limit.
 */
#include "ReportOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include "InputLimits.h"
#include "OneLineText.h"
#include "ProcessSecrets.h"

namespace r08report {

namespace {

// A number too large for an int is refused like a word, since toInt clears ok for both. A sign is
// accepted, so "-3" comes back as -3: a caller that needs a range checks it itself.
int wholeNumber(const QString& option, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // As typed: Qt's reading skips blanks and line ends around the digits, as a date's does not.
    if (!ok || text != text.trimmed()) {
        throw UsageError(QStringLiteral("--%1: '%2' não é um número inteiro").arg(option, valores::legivel(text)));
    }
    return value;
}

// Every value of the command line, checked where it is not checked as it is read.
void verificarValores(const ReportOptions& o) {
    // Numbers and dates were already checked by the ler functions of the table; what remains here
    // are texts. An option that was not given is an empty text, or an empty list, and passes.
    valores::verificarFiltros(o);
    valores::verificarCaminho(QStringLiteral("saida"), o.saida);
    valores::verificarCaminho(QStringLiteral("conexao"), o.conexao);
    valores::verificarCaminho(QStringLiteral("pasta"), o.pasta);
    // The list holds the values of --verificar and the positional arguments too, which is why this
    // runs after parse() has joined them.
    for (const QString& file : o.verificar) {
        valores::verificarCaminho(QStringLiteral("verificar"), file);
    }
    valores::verificarTexto(QStringLiteral("impressora"), o.impressora);
    valores::verificarCaminho(QStringLiteral("assinar"), o.assinar);
    valores::verificarCaminho(QStringLiteral("senha-assinatura"), o.senhaAssinatura);
    valores::verificarTexto(QStringLiteral("carimbo-tempo"), o.carimboTempo);
    valores::verificarCaminho(QStringLiteral("confianca"), o.confianca);
}

}  // namespace

namespace valores {

// Tabs are escaped here although verificarTexto accepts them in a value: this is the form for
// messages, where a tab could not be told from blanks.
QString legivel(const QString& text) {
    return core::oneLine(text, core::Tabs::Escape);
}

// A negative maxLength turns the length check off. The length counts UTF-16 units, as QString
// does, so a character outside the basic plane counts as two.
void verificarTexto(const QString& option, const QString& text, int maxLength) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A line separator would make the value two memo lines, one filter line each.
        if (core::breaksTheLine(c)) {
            // The position is told from 1: a refused character at index 0 is reported as position
            // 1.
            throw UsageError(QStringLiteral("--%1: '%2' tem um caractere de controle (%3, posição %4); "
                                            "só a tabulação é aceita")
                                 .arg(option, legivel(text), legivel(QString(c)))
                                 .arg(i + 1));
        }
    }
    // The limit itself is accepted: with a maxLength of 10, ten characters pass and eleven throw.
    if (maxLength >= 0 && text.size() > maxLength) {
        throw UsageError(QStringLiteral("--%1: uma linha de %2 caracteres passa do limite de %3 caracteres")
                             .arg(option)
                             .arg(text.size())
                             .arg(maxLength));
    }
}

void verificarCaminho(const QString& option, const QString& path) {
    // Runs first, so that a path with a character that breaks the line is refused before the
    // message below shows the path as it was typed.
    verificarTexto(option, path);
    // Bytes that are not UTF-8 arrive as the replacement character: the file would get another name.
    if (path.contains(QChar::ReplacementCharacter)) {
        throw UsageError(QStringLiteral("--%1: o caminho '%2' não é texto UTF-8 válido, a codificação dos "
                                        "nomes de arquivo")
                             .arg(option, path));
    }
}

QDate verificarData(const QString& option, const QString& text) {
    // Exactly dd/mm/aaaa: QDate alone would take a sign or a year of any size.
    // Anchored to the very end: "$" alone would also take a newline after the year.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2})/([0-9]{2})/([0-9]{4})")));
    // "01/11/2026" gives the captures 01, 11 and 2026 and so QDate(2026, 11, 1). "1/11/2026" does
    // not match, for want of a digit, and leaves a null date. "31/02/2026" matches the form but
    // makes an invalid date.
    const QRegularExpressionMatch m = form.match(text);
    const QDate date = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                                    : QDate();
    // A null date is invalid too, so a wrong form, a day that does not exist and a year out of
    // range all end in the same message. The first and the last year are both accepted. The
    // validity test comes first because the year of an invalid date means nothing.
    if (!date.isValid() || date.year() < kPrimeiroAno || date.year() > kUltimoAno) {
        throw UsageError(QStringLiteral("--%1: '%2' não é uma data dd/mm/aaaa que exista, de %3 a %4")
                             .arg(option, legivel(text))
                             .arg(kPrimeiroAno)
                             .arg(kUltimoAno));
    }
    return date;
}

void verificarFiltros(const ReportOptions& o) {
    // The lists are held by reference into o, so no text is copied; the table must not outlive
    // this call.
    const struct {
        const char* option;
        const QStringList& lines;
    } memos[] = {{"habilitacao", o.habilitacoes}, {"lote", o.lotes}, {"camara", o.camaras}};
    // The limit applies to each line by itself, not to the filter as a whole, because each value
    // of the option is one line of the memo. The number of lines is not limited here.
    for (const auto& memo : memos) {
        for (const QString& line : memo.lines) {
            verificarTexto(QLatin1String(memo.option), line, kLinhaMaxima);
        }
    }
}

// Blanks alone count as empty. The text is only checked, not trimmed for the caller, and the
// message names the key of the connection text, since no option carries this value.
void verificarUsuario(const QString& text) {
    // An empty login would silently become the operating system's user.
    if (text.trimmed().isEmpty()) {
        throw UsageError(QStringLiteral("USER NAME (texto de conexão): vazio; informe o usuário do banco de dados"));
    }
}

double verificarEmpresa(const QString& text) {
    static const QString kLine = QStringLiteral("DEFAULT COMPANY (texto de conexão)");
    // The digits pattern would refuse an empty text as well; the separate test gives it a message
    // that says what to fill in.
    if (text.trimmed().isEmpty()) {
        throw UsageError(QStringLiteral("%1: vazio; informe o código da empresa, um número inteiro").arg(kLine));
    }
    // Digits only: what the session reads as this number and nothing else (no blanks, signs or separators).
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,15}")));
    if (!digits.match(text).hasMatch()) {
        throw UsageError(QStringLiteral("%1: '%2' não é um código de empresa (um número inteiro)")
                             .arg(kLine, legivel(text)));
    }
    // Fifteen digits at most keep the number below 2^53 (about 9.007 * 10^15), up to which a
    // double holds every whole number: 999999999999999 comes back exact. A longer pattern could
    // let two different codes round to the same company. Leading zeros are dropped, so "007" is 7.
    return text.toDouble();
}

void verificarChaves(const QString& connectionText) {
    // The pair "\r\n" comes first in the alternatives, so that a line end of both characters is
    // taken as one break and not as two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList seen;
    for (const QString& line : connectionText.split(lineBreak)) {
        // The first "=" ends the key, and any later one belongs to the value: "PASSWORD=a=b" has
        // the key PASSWORD. A line without "=" has no key to compare and is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            continue;
        }
        // Only the key is ever shown: the value may be the password.
        const QString key = line.left(eq).toUpper();
        // Keys are compared in upper case, so "Password=" after "PASSWORD=" is a repeat. The
        // message shows the key as it was typed in the later line.
        if (seen.contains(key)) {
            throw UsageError(QStringLiteral("%1 (texto de conexão): a chave aparece mais de uma vez; deixe só uma "
                                            "linha %1=")
                                 .arg(legivel(line.left(eq))));
        }
        seen.append(key);
    }
}

}  // namespace valores

namespace {

// This text is what --help prints above the options. The exit codes in it are plain words tied to
// no constant, so a change to a code has to be repeated here.
const QString kDescricao = QStringLiteral(
    "Gera o relatório R08 - Mapeamento de Câmaras de Resfriamento sem janela, com a mesma tela e o "
    "mesmo relatório do módulo, em PDF ou na impressora.\n"
    "O texto de conexão (o de DBSyncXE) vem de --conexao ARQUIVO (- lê a entrada padrão) ou da "
    "variável de ambiente R08_CONEXAO.\n"
    "Saída: 0 gerado (com --verificar: o arquivo confere); 1 outra falha (banco, credenciais, saída "
    "não gravável); 2 uso ou valor inválido (com --verificar: o arquivo não pode ser verificado, por não "
    "ser do R08 ou ter metadados ausentes ou alterados); 3 nenhum mapeamento para a linha, a data e os "
    "filtros; 4 com --verificar: o arquivo difere do banco (a linha nomeia as câmaras alteradas e diz se "
    "o resumo mudou), com --conciliacao-somente: há meias carcaças do dia fora do mapa. Com --pasta: 0 "
    "nenhuma falha, 1 alguma falha. Com --verificar de vários arquivos ou de uma pasta: 0 todos conferem, 4 "
    "algum difere, 2 nenhum difere mas algum está ilegível ou não foi verificado.\n"
    "Com --assinar, cada PDF gravado é assinado (PAdES) com o certificado da empresa; --verificar confere "
    "antes a assinatura de um PDF assinado, e com --sem-banco só ela: 0 íntegro e confiável, 4 alterado "
    "ou com bytes depois da assinatura, 5 íntegro mas de certificado não confiável ou não válido na data, 2 "
    "sem assinatura ou ilegível.\n"
    "Exemplos: r08-report --conexao c.txt --pasta arquivo --de 01/11/2026 --ate 30/11/2026; "
    "r08-report --conexao c.txt --verificar arquivo; "
    "r08-report --verificar arquivo.pdf --sem-banco --confianca raizes-icp-brasil.pem");

// The values given on the command line, by option name: an option not given has none.
using Dadas = QMap<QString, QStringList>;

// One option: its name, the name of its value (none for a switch), its help, whether it may be
// given more than once, and what its values set in the options.
struct Opcao {
    const char* nome;
    // Null, not an empty text, marks a switch: parse() picks the QCommandLineOption constructor by
    // it, and a switch then consumes no argument after it.
    const char* valor;
    const char* ajuda;
    // For linha this is only half of the rule: parse() still refuses a second --linha unless
    // --pasta is given.
    bool repetivel;
    // Called only for an option that was given, so the list has at least one entry (a single null
    // text for a switch). That is why the functions below use constLast() and constFirst() without
    // a test. It is a plain function pointer, so the lambdas cannot capture anything.
    void (*ler)(ReportOptions& o, const QStringList& valores);
};

// The options in the order --help lists them.
const Opcao kOpcoes[] = {
    {"conexao", "ARQUIVO", "Arquivo com o texto de conexão (- entrada padrão).", false,
     [](ReportOptions& o, const QStringList& v) { o.conexao = v.constLast(); }},
    {"versao", "7|6", "Versão do relatório, 7 (padrão) ou 6.", false,
     [](ReportOptions& o, const QStringList& v) {
         o.versao = wholeNumber(QStringLiteral("versao"), v.constLast());
         // Any whole number gets through wholeNumber, so the two versions that exist are told
         // apart from the rest here.
         if (o.versao != 6 && o.versao != 7) {
             throw UsageError(QStringLiteral("--versao: '%1' não é 7 nem 6").arg(v.constLast()));
         }
     }},
    {"linha", "ID", "Linha de produção (ID_LINHA_PRODUCAO); padrão: a primeira da tela.", true,
     [](ReportOptions& o, const QStringList& v) {
         for (const QString& value : v) {
             o.linhas.append(wholeNumber(QStringLiteral("linha"), value));
         }
         // A batch uses the whole list and a single report the first entry: "--linha 3 --linha 5"
         // with --pasta gives linhas {3, 5} and linha 3.
         o.linha = o.linhas.constFirst();
     }},
    {"data", "dd/mm/aaaa", "Data do abate; padrão: hoje.", false,
     [](ReportOptions& o, const QStringList& v) { o.data = valores::verificarData(QStringLiteral("data"), v.constLast()); }},
    {"habilitacao", "TEXTO", "Uma linha do filtro de habilitações, como digitada (repetível).", true,
     [](ReportOptions& o, const QStringList& v) { o.habilitacoes = v; }},
    {"lote", "TEXTO", "Uma linha do filtro de lotes (repetível).", true,
     [](ReportOptions& o, const QStringList& v) { o.lotes = v; }},
    {"camara", "TEXTO", "Uma linha do filtro de câmaras (repetível).", true,
     [](ReportOptions& o, const QStringList& v) { o.camaras = v; }},
    {"sem-conforme-para", nullptr, "Desmarca \"Exibir Conforme Para\".", true,
     [](ReportOptions& o, const QStringList&) { o.exibirConformePara = false; }},
    {"assinaturas", nullptr, "Marca \"Exibir Assinaturas\".", true,
     [](ReportOptions& o, const QStringList&) { o.exibirAssinaturas = true; }},
    {"saida", "ARQUIVO", "Grava neste arquivo (- saída padrão), no formato da extensão: .pdf, .xlsx ou .csv.", false,
     [](ReportOptions& o, const QStringList& v) { o.saida = v.constLast(); }},
    {"formato", "pdf|xlsx|csv",
     "Formato de --saida, se não o da extensão: pdf (padrão), xlsx (planilha) ou csv (as meias carcaças).", false,
     [](ReportOptions& o, const QStringList& v) { o.formato = v.constLast().toLower(); }},
    {"impressora", "FILA", "Imprime nesta fila em vez de gravar PDF.", false,
     [](ReportOptions& o, const QStringList& v) { o.impressora = v.constLast(); }},
    {"copias", "N", "Cópias na impressora (padrão 1).", false,
     [](ReportOptions& o, const QStringList& v) {
         o.copias = wholeNumber(QStringLiteral("copias"), v.constLast());
         // Zero and negative numbers are whole numbers too, so wholeNumber lets them through and
         // the lower bound is kept here.
         if (o.copias < 1) {
             throw UsageError(QStringLiteral("--copias: '%1' não é um número de cópias").arg(v.constLast()));
         }
     }},
    {"fingerprint", nullptr, "Escreve só a impressão digital (SHA-256) das linhas do relatório.", true,
     [](ReportOptions& o, const QStringList&) { o.fingerprint = true; }},
    {"conciliacao", nullptr, "Marca \"Exibir Conciliação\".", true,
     [](ReportOptions& o, const QStringList&) { o.conciliacao = true; }},
    {"conciliacao-somente", nullptr,
     "Escreve só a conciliação do dia, em linhas motivo;lote;seq;banda;sisbov, aviso;... e "
     "total;esperadas=N;impressas=N;nao_impressas=N (sem PDF).",
     true, [](ReportOptions& o, const QStringList&) { o.conciliacaoSomente = true; }},
    {"verificar", "ARQUIVO.pdf|PASTA",
     "Confere PDFs arquivados com o banco: gera o relatório de novo com os parâmetros gravados em cada um e "
     "compara o que um leitor vê, página por página (textos, o desenho de cada glifo, imagens, anotações) e fora "
     "delas (marcadores, JavaScript, anexos, ações), e as impressões digitais. Repetível; os arquivos depois dele "
     "também; uma pasta confere cada arquivo comum dela, também os ocultos. Um arquivo só: uma linha ARQUIVO: "
     "confere|difere: ...; vários ou uma pasta: uma linha confere;ARQUIVO, difere;ARQUIVO;... ou "
     "ilegivel;ARQUIVO;... por arquivo, nao_verificado;ENTRADA;... por entrada da pasta que não é arquivo comum, e "
     "total;conferem=N;diferem=N;ilegiveis=N;nao_verificados=N.",
     true, [](ReportOptions& o, const QStringList& v) { o.verificar = v; }},
    {"pasta", "PASTA",
     "Arquiva nesta pasta o PDF R08-linha<L>-<dd-mm-aaaa>.pdf de cada linha da empresa da sessão (ou de cada "
     "--linha) e de cada dia de --de a --ate que tem mapeamento; um arquivo que já está lá e confere fica, um que "
     "difere é gerado de novo. Uma linha por arquivo na saída de erro e, no fim, "
     "total;gerados=N;mantidos=N;reescritos=N;sem_mapeamento=N;falhas=N.",
     false, [](ReportOptions& o, const QStringList& v) { o.pasta = v.constLast(); }},
    {"de", "dd/mm/aaaa", "Primeiro dia de --pasta.", false,
     [](ReportOptions& o, const QStringList& v) { o.de = valores::verificarData(QStringLiteral("de"), v.constLast()); }},
    {"ate", "dd/mm/aaaa", "Último dia de --pasta.", false,
     [](ReportOptions& o, const QStringList& v) { o.ate = valores::verificarData(QStringLiteral("ate"), v.constLast()); }},
    {"tarefas", "N",
     "Relatórios gerados ou conferidos ao mesmo tempo por --pasta e --verificar, cada um na sua sessão do banco; "
     "padrão: um por núcleo.",
     false,
     [](ReportOptions& o, const QStringList& v) {
         o.tarefas = wholeNumber(QStringLiteral("tarefas"), v.constLast());
         // Both ends are accepted, 1 and kTarefasMaximas. The upper bound matters because each
         // task has its own database session.
         if (o.tarefas < 1 || o.tarefas > valores::kTarefasMaximas) {
             throw UsageError(QStringLiteral("--tarefas: '%1' não é um número de tarefas de 1 a %2")
                                  .arg(v.constLast())
                                  .arg(valores::kTarefasMaximas));
         }
     }},
    {"assinar", "CERTIFICADO",
     "Assina cada PDF gravado (--saida ou --pasta) com este certificado: um arquivo PKCS#12 (A1, legível só pelo "
     "dono) ou uma URI pkcs11:token=...;object=... (A3). A senha ou o PIN vem de --senha-assinatura ou da variável "
     "R08_SENHA_ASSINATURA.",
     false, [](ReportOptions& o, const QStringList& v) { o.assinar = v.constLast(); }},
    {"senha-assinatura", "ARQUIVO",
     "Arquivo com a senha do certificado ou o PIN do token (- entrada padrão, se o texto de conexão não vier dela).",
     false, [](ReportOptions& o, const QStringList& v) { o.senhaAssinatura = v.constLast(); }},
    {"carimbo-tempo", "URL",
     "Carimba cada assinatura na autoridade de carimbo de tempo (RFC 3161) deste endereço http.", false,
     [](ReportOptions& o, const QStringList& v) { o.carimboTempo = v.constLast(); }},
    {"confianca", "ARQUIVO|PASTA",
     "Certificados raiz (PEM) em que --verificar confia, num arquivo ou numa pasta; padrão: os do sistema.", false,
     [](ReportOptions& o, const QStringList& v) { o.confianca = v.constLast(); }},
    {"sem-banco", nullptr,
     "Com --verificar: confere só a assinatura, sem texto de conexão nem banco. Um arquivo: uma linha ARQUIVO: "
     "...; vários ou uma pasta: valida;ARQUIVO;SIGNATARIO;CNPJ;DATA, alterada;ARQUIVO;..., "
     "nao_confiavel;ARQUIVO;... ou ilegivel;ARQUIVO;... e total;validas=N;alteradas=N;nao_confiaveis=N;ilegiveis=N.",
     true, [](ReportOptions& o, const QStringList&) { o.semBanco = true; }},
    {"atraso-maximo", "SEGUNDOS",
     "Numa réplica (somente leitura), o atraso em segundos acima do qual ela é recusada (saída 1); sem esta opção, "
     "acima de 300 s só avisa. Uma réplica com a reposição pausada é sempre recusada.",
     false,
     [](ReportOptions& o, const QStringList& v) {
         o.atrasoMaximo = wholeNumber(QStringLiteral("atraso-maximo"), v.constLast());
         // Zero is accepted, as a limit that tolerates no delay; only negative numbers are
         // refused.
         if (*o.atrasoMaximo < 0) {
             throw UsageError(QStringLiteral("--atraso-maximo: '%1' não é um número de segundos").arg(v.constLast()));
         }
     }},
};

// "--NAME: why" when one of the options is given.
void recusar(const Dadas& dadas, std::initializer_list<const char*> nomes, const QString& why) {
    // The first name in the list that was given is the one reported, whatever the order on the
    // command line. The names are compared as text with those of kOpcoes, so a name misspelt or
    // renamed in only one place would silently refuse nothing.
    for (const char* nome : nomes) {
        if (dadas.contains(QLatin1String(nome))) {
            throw UsageError(why.arg(QLatin1String(nome)));
        }
    }
}

// The checks of each mode: the options that go together, and those that do not.

void verificarLote(const ReportOptions& o, const Dadas& dadas) {
    // Both dates are read through * in the tests that follow, so their presence has to be settled
    // first.
    if (!o.de || !o.ate) {
        throw UsageError(QStringLiteral("--pasta pede --de e --ate"));
    }
    // The same day for both is a batch of one day. The message quotes the dates as typed, from
    // dadas.
    if (*o.ate < *o.de) {
        throw UsageError(
            QStringLiteral("--ate: %1 é antes de --de %2").arg(dadas.value(QStringLiteral("ate")).constLast(),
                                                               dadas.value(QStringLiteral("de")).constLast()));
    }
    // daysTo counts steps, one fewer than the days covered: from 01/11 to 30/11 it is 29 for 30
    // days. Hence >= and not >: a period of exactly kDiasMaximos days gives kDiasMaximos - 1 and
    // passes, and one more day is refused.
    if (o.de->daysTo(*o.ate) >= valores::kDiasMaximos) {
        throw UsageError(QStringLiteral("--de/--ate: mais de %1 dias").arg(valores::kDiasMaximos));
    }
    // The file name tells only the line and day: a batch archives the whole day.
    recusar(dadas, {"data", "habilitacao", "lote", "camara"},
            QStringLiteral("--%1 não vale com --pasta, que arquiva o dia inteiro de cada linha"));
}

void verificarConferencia(const Dadas& dadas) {
    // These options would contradict the parameters recorded in each file; they are refused rather
    // than ignored, so that nobody takes the result for a check of the values typed.
    recusar(dadas,
            {"versao", "linha", "data", "habilitacao", "lote", "camara", "sem-conforme-para", "assinaturas",
             "conciliacao"},
            QStringLiteral("--%1: --verificar usa os parâmetros gravados no arquivo"));
    // Only the option is refused. A connection text in the environment is no error here, since it
    // may be set for other runs.
    if (dadas.contains(QStringLiteral("sem-banco"))) {
        recusar(dadas, {"conexao"}, QStringLiteral("--%1 não vale com --sem-banco, que não usa o banco"));
    }
}

void verificarAssinatura(const ReportOptions& o, const Dadas& dadas, bool batch) {
    // Reads o.formato, so parse() has to settle the format from the extension before this runs:
    // with the format still empty, a plain "--saida x.pdf" would be refused. In a batch the format
    // is not looked at, as its files are PDFs.
    if (!o.assinar.isEmpty() && !batch && (o.saida.isEmpty() || o.formato != u"pdf")) {
        throw UsageError(QStringLiteral("--assinar só vale com --saida de um PDF ou com --pasta"));
    }
    if (o.assinar.isEmpty()) {
        recusar(dadas, {"senha-assinatura", "carimbo-tempo"}, QStringLiteral("--%1 só vale com --assinar"));
    }
    // Standard input can be read to its end only once: the first reader would leave nothing for
    // the second.
    if (o.senhaAssinatura == u"-" && o.conexao == u"-") {
        throw UsageError(QStringLiteral("--senha-assinatura -: a entrada padrão já traz o texto de conexão; "
                                        "use um arquivo ou R08_SENHA_ASSINATURA"));
    }
}

}  // namespace

std::optional<ReportOptions> ReportOptions::parse(const QStringList& arguments, QString* help) {
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescricao);
    const QCommandLineOption helpOption = parser.addHelpOption();
    std::vector<QCommandLineOption> options;
    for (const Opcao& opcao : kOpcoes) {
        // The table's texts are UTF-8 with accents, hence fromUtf8 for the help and the value
        // name, while the option names are plain ASCII.
        options.push_back(opcao.valor ? QCommandLineOption(QLatin1String(opcao.nome), QString::fromUtf8(opcao.ajuda),
                                                           QString::fromUtf8(opcao.valor))
                                      : QCommandLineOption(QLatin1String(opcao.nome), QString::fromUtf8(opcao.ajuda)));
        parser.addOption(options.back());
    }
    // parse() and not process(): the latter would print the error and end the process itself,
    // while here a bad command line becomes a UsageError like every other refusal.
    if (!parser.parse(arguments)) {
        throw UsageError(parser.errorText());
    }
    // Comes before the checks between options, so --help works without an output or a connection.
    // The empty result tells the caller that help holds the text to show.
    if (parser.isSet(helpOption)) {
        *help = parser.helpText();
        return std::nullopt;
    }
    Dadas dadas;
    for (const QCommandLineOption& option : options) {
        if (parser.isSet(option)) {
            // A switch given is a value-less entry.
            dadas.insert(option.names().constFirst(),
                         option.valueName().isEmpty() ? QStringList{QString()} : parser.values(option));
        }
    }
    // The files after --verificar are more files to check.
    if (!parser.positionalArguments().isEmpty() && !dadas.contains(QStringLiteral("verificar"))) {
        // Without --verificar a stray word is an error, which also catches a value whose option
        // name was forgotten.
        throw UsageError(QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().constFirst()));
    }
    // Asked of the map because o is not filled yet, and both the repeat check and the options of a
    // batch depend on it.
    const bool batch = dadas.contains(QStringLiteral("pasta"));
    for (const Opcao& opcao : kOpcoes) {
        const QString nome = QLatin1String(opcao.nome);
        // A batch takes several lines.
        const bool repetivel = opcao.repetivel && (nome != u"linha" || batch);
        // value() gives an empty list for an option not given, and a switch has one entry however
        // often it is typed, so only options with a value can fail here: "--data" given twice has
        // two entries.
        if (!repetivel && dadas.value(nome).size() > 1) {
            throw UsageError(QStringLiteral("--%1 dado mais de uma vez").arg(nome));
        }
    }
    if (!batch) {
        recusar(dadas, {"de", "ate"}, QStringLiteral("--%1 só vale com --pasta"));
    }
    ReportOptions o;
    // The ler functions run in the order of the table, not of the command line: when two values
    // are wrong, the one whose option comes first in kOpcoes is reported.
    for (const Opcao& opcao : kOpcoes) {
        if (dadas.contains(QLatin1String(opcao.nome))) {
            opcao.ler(o, dadas.value(QLatin1String(opcao.nome)));
        }
    }
    // Has to follow the loop, because the ler of verificar assigns the list and would drop what
    // was added before: "--verificar a.pdf b.pdf" gives {a.pdf, b.pdf}, the second from the
    // positional arguments.
    o.verificar += parser.positionalArguments();
    if (dadas.contains(QStringLiteral("copias")) && o.impressora.isEmpty()) {
        throw UsageError(QStringLiteral("--copias só vale com --impressora"));
    }
    if (dadas.contains(QStringLiteral("tarefas")) && !batch && o.verificar.isEmpty()) {
        throw UsageError(QStringLiteral("--tarefas só vale com --pasta ou --verificar"));
    }
    if (batch) {
        verificarLote(o, dadas);
    }
    if (!o.verificar.isEmpty()) {
        verificarConferencia(dadas);
    } else {
        recusar(dadas, {"confianca", "sem-banco"}, QStringLiteral("--%1 só vale com --verificar"));
    }
    // Each term is 0 or 1, so the sum counts kinds of output: --saida with --fingerprint gives 2
    // and no output gives 0, both refused. Several files to verify still count as one.
    const int outputs = int(!o.saida.isEmpty()) + int(!o.impressora.isEmpty()) + int(o.fingerprint) +
                        int(o.conciliacaoSomente) + int(!o.verificar.isEmpty()) + int(batch);
    if (outputs != 1) {
        throw UsageError(
            QStringLiteral("escolha uma saída: --saida ARQUIVO, --impressora FILA, --fingerprint, "
                           "--conciliacao-somente, --verificar ARQUIVO.pdf ou --pasta PASTA"));
    }
    if (dadas.contains(QStringLiteral("formato")) && o.saida.isEmpty()) {
        throw UsageError(QStringLiteral("--formato só vale com --saida"));
    }
    // The suffix is what follows the last dot, in lower case here: "dia.01.XLSX" gives xlsx. An
    // unknown extension, or none as with "-", falls back to pdf; a --formato that was given wins
    // over it.
    const QString suffix = QFileInfo(o.saida).suffix().toLower();
    if (o.formato.isEmpty()) {
        o.formato = (suffix == u"xlsx" || suffix == u"csv") ? suffix : QStringLiteral("pdf");
    }
    // The fallback above yields only valid formats, so a wrong one came from --formato and
    // constLast() has an entry to show.
    if (o.formato != u"pdf" && o.formato != u"xlsx" && o.formato != u"csv") {
        throw UsageError(QStringLiteral("--formato: '%1' não é pdf, xlsx nem csv")
                             .arg(dadas.value(QStringLiteral("formato")).constLast()));
    }
    verificarAssinatura(o, dadas, batch);
    // Last of all, when the options are complete, so a wrong combination is reported before a bad
    // character in a value.
    verificarValores(o);
    return o;
}

QString readConnectionText(const ReportOptions& options) {
    static const QString kOption = QStringLiteral("conexao");
    // Taken from the environment and wiped before anything else ran (segredos::protegerProcesso), so
    // that nothing this process starts (a print spooler) inherits the password, and /proc never shows it.
    const std::optional<QByteArray> fromEnvironment = segredos::doAmbiente(segredos::Segredo::Conexao);
    // doAmbiente has run by now in either case: when --conexao is given, the variable's value goes
    // unused but its early copy is still wiped.
    if (options.conexao.isEmpty()) {
        if (!fromEnvironment) {
            throw UsageError(
                QStringLiteral("sem texto de conexão: use --conexao ARQUIVO ou a variável R08_CONEXAO"));
        }
        const QByteArray& text = *fromEnvironment;
        // The limit counts bytes before decoding, the same measure the two readers below apply;
        // exactly kTextoConexao bytes pass.
        if (text.size() > limites::kTextoConexao) {
            throw UsageError(QStringLiteral("R08_CONEXAO passa do limite de %1 KiB")
                                 .arg(limites::kTextoConexao / 1024));
        }
        // The module takes the host's 8-bit text in the platform's native encoding.
        return QString::fromLocal8Bit(text);
    }
    // A lone "-" means standard input, so a file of that name needs a path such as "./-". Either
    // reader throws UsageError itself when the text is too long or cannot be read.
    return QString::fromLocal8Bit(options.conexao == u"-"
                                      ? limites::lerEntradaPadrao(kOption, limites::kTextoConexao)
                                      : limites::lerArquivo(kOption, options.conexao, limites::kTextoConexao));
}

}  // namespace r08report

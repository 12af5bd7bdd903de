#include "ReportOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include "InputLimits.h"
#include "OneLineText.h"
#include "ProcessSecrets.h"

namespace r08report {

namespace {

QCommandLineOption option(const QString& name, const QString& description, const QString& value = {}) {
    return value.isEmpty() ? QCommandLineOption(name, description)
                           : QCommandLineOption(name, description, value);
}

int wholeNumber(const QString& option, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        throw UsageError(QStringLiteral("--%1: '%2' não é um número inteiro").arg(option, text));
    }
    return value;
}

// Every value of the command line, checked where it is not checked as it is read.
void verificarValores(const ReportOptions& o) {
    valores::verificarFiltros(o);
    valores::verificarCaminho(QStringLiteral("saida"), o.saida);
    valores::verificarCaminho(QStringLiteral("conexao"), o.conexao);
    valores::verificarCaminho(QStringLiteral("pasta"), o.pasta);
    for (const QString& file : o.verificar) {
        valores::verificarCaminho(QStringLiteral("verificar"), file);
    }
    valores::verificarTexto(QStringLiteral("impressora"), o.impressora);
}

}  // namespace

namespace valores {

QString legivel(const QString& text) {
    return core::oneLine(text, core::Tabs::Escape);
}

void verificarTexto(const QString& option, const QString& text, int maxLength) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A line separator would make the value two memo lines, one filter line each.
        if (core::breaksTheLine(c)) {
            throw UsageError(QStringLiteral("--%1: '%2' tem um caractere de controle (%3, posição %4); "
                                            "só a tabulação é aceita")
                                 .arg(option, legivel(text), legivel(QString(c)))
                                 .arg(i + 1));
        }
    }
    if (maxLength >= 0 && text.size() > maxLength) {
        throw UsageError(QStringLiteral("--%1: uma linha de %2 caracteres passa do limite de %3 caracteres")
                             .arg(option)
                             .arg(text.size())
                             .arg(maxLength));
    }
}

void verificarCaminho(const QString& option, const QString& path) {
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
    const QRegularExpressionMatch m = form.match(text);
    const QDate date = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                                    : QDate();
    if (!date.isValid() || date.year() < kPrimeiroAno || date.year() > kUltimoAno) {
        throw UsageError(QStringLiteral("--%1: '%2' não é uma data dd/mm/aaaa que exista, de %3 a %4")
                             .arg(option, legivel(text))
                             .arg(kPrimeiroAno)
                             .arg(kUltimoAno));
    }
    return date;
}

void verificarFiltros(const ReportOptions& o) {
    const struct {
        const char* option;
        const QStringList& lines;
    } memos[] = {{"habilitacao", o.habilitacoes}, {"lote", o.lotes}, {"camara", o.camaras}};
    for (const auto& memo : memos) {
        for (const QString& line : memo.lines) {
            verificarTexto(QLatin1String(memo.option), line, kLinhaMaxima);
        }
    }
}

void verificarUsuario(const QString& text) {
    // An empty login would silently become the operating system's user.
    if (text.trimmed().isEmpty()) {
        throw UsageError(QStringLiteral("USER NAME (texto de conexão): vazio; informe o usuário do banco de dados"));
    }
}

double verificarEmpresa(const QString& text) {
    static const QString kLine = QStringLiteral("DEFAULT COMPANY (texto de conexão)");
    if (text.trimmed().isEmpty()) {
        throw UsageError(QStringLiteral("%1: vazio; informe o código da empresa, um número inteiro").arg(kLine));
    }
    // Digits only: what the session reads as this number and nothing else (no blanks, signs or separators).
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,15}")));
    if (!digits.match(text).hasMatch()) {
        throw UsageError(QStringLiteral("%1: '%2' não é um código de empresa (um número inteiro)")
                             .arg(kLine, legivel(text)));
    }
    return text.toDouble();
}

void verificarChaves(const QString& connectionText) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList seen;
    for (const QString& line : connectionText.split(lineBreak)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            continue;
        }
        // Only the key is ever shown: the value may be the password.
        const QString key = line.left(eq).toUpper();
        if (seen.contains(key)) {
            throw UsageError(QStringLiteral("%1 (texto de conexão): a chave aparece mais de uma vez; deixe só uma "
                                            "linha %1=")
                                 .arg(legivel(line.left(eq))));
        }
        seen.append(key);
    }
}

}  // namespace valores

std::optional<ReportOptions> ReportOptions::parse(const QStringList& arguments, QString* help) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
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
        "algum difere, 2 nenhum difere mas algum está ilegível.\n"
        "Exemplos: r08-report --conexao c.txt --pasta arquivo --de 01/11/2026 --ate 30/11/2026; "
        "r08-report --conexao c.txt --verificar arquivo"));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption conexao = option(
        QStringLiteral("conexao"), QStringLiteral("Arquivo com o texto de conexão (- entrada padrão)."),
        QStringLiteral("ARQUIVO"));
    const QCommandLineOption versao =
        option(QStringLiteral("versao"), QStringLiteral("Versão do relatório, 7 (padrão) ou 6."),
               QStringLiteral("7|6"));
    const QCommandLineOption linha =
        option(QStringLiteral("linha"),
               QStringLiteral("Linha de produção (ID_LINHA_PRODUCAO); padrão: a primeira da tela."),
               QStringLiteral("ID"));
    const QCommandLineOption data = option(
        QStringLiteral("data"), QStringLiteral("Data do abate; padrão: hoje."), QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption habilitacao =
        option(QStringLiteral("habilitacao"),
               QStringLiteral("Uma linha do filtro de habilitações, como digitada (repetível)."),
               QStringLiteral("TEXTO"));
    const QCommandLineOption lote =
        option(QStringLiteral("lote"), QStringLiteral("Uma linha do filtro de lotes (repetível)."),
               QStringLiteral("TEXTO"));
    const QCommandLineOption camara =
        option(QStringLiteral("camara"), QStringLiteral("Uma linha do filtro de câmaras (repetível)."),
               QStringLiteral("TEXTO"));
    const QCommandLineOption semConformePara =
        option(QStringLiteral("sem-conforme-para"), QStringLiteral("Desmarca \"Exibir Conforme Para\"."));
    const QCommandLineOption assinaturas =
        option(QStringLiteral("assinaturas"), QStringLiteral("Marca \"Exibir Assinaturas\"."));
    const QCommandLineOption saida = option(
        QStringLiteral("saida"),
        QStringLiteral("Grava neste arquivo (- saída padrão), no formato da extensão: .pdf, .xlsx ou .csv."),
        QStringLiteral("ARQUIVO"));
    const QCommandLineOption formato =
        option(QStringLiteral("formato"),
               QStringLiteral("Formato de --saida, se não o da extensão: pdf (padrão), xlsx (planilha) ou csv "
                              "(as meias carcaças)."),
               QStringLiteral("pdf|xlsx|csv"));
    const QCommandLineOption verificar =
        option(QStringLiteral("verificar"),
               QStringLiteral("Confere PDFs arquivados com o banco: gera o relatório de novo com os parâmetros "
                              "gravados em cada um e compara página por página o que elas mostram, e as impressões "
                              "digitais. Repetível; os arquivos depois dele também; uma pasta confere os seus PDFs. "
                              "Um arquivo só: uma linha ARQUIVO: confere|difere: ...; vários ou uma pasta: uma linha "
                              "confere;ARQUIVO, difere;ARQUIVO;... ou ilegivel;ARQUIVO;... por arquivo e "
                              "total;conferem=N;diferem=N;ilegiveis=N."),
               QStringLiteral("ARQUIVO.pdf|PASTA"));
    const QCommandLineOption pasta = option(
        QStringLiteral("pasta"),
        QStringLiteral("Arquiva nesta pasta o PDF R08-linha<L>-<dd-mm-aaaa>.pdf de cada linha da empresa da sessão "
                       "(ou de cada --linha) e de cada dia de --de a --ate que tem mapeamento; um arquivo que já "
                       "está lá e confere fica, um que difere é gerado de novo. Uma linha por arquivo na saída de "
                       "erro e, no fim, total;gerados=N;mantidos=N;reescritos=N;sem_mapeamento=N;falhas=N."),
        QStringLiteral("PASTA"));
    const QCommandLineOption de = option(QStringLiteral("de"), QStringLiteral("Primeiro dia de --pasta."),
                                         QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption ate = option(QStringLiteral("ate"), QStringLiteral("Último dia de --pasta."),
                                          QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption tarefas = option(
        QStringLiteral("tarefas"),
        QStringLiteral("Relatórios gerados ou conferidos ao mesmo tempo por --pasta e --verificar, cada um na "
                       "sua sessão do banco; padrão: um por núcleo."),
        QStringLiteral("N"));
    const QCommandLineOption impressora =
        option(QStringLiteral("impressora"), QStringLiteral("Imprime nesta fila em vez de gravar PDF."),
               QStringLiteral("FILA"));
    const QCommandLineOption copias = option(
        QStringLiteral("copias"), QStringLiteral("Cópias na impressora (padrão 1)."), QStringLiteral("N"));
    const QCommandLineOption fingerprint =
        option(QStringLiteral("fingerprint"),
               QStringLiteral("Escreve só a impressão digital (SHA-256) das linhas do relatório."));
    const QCommandLineOption conciliacao =
        option(QStringLiteral("conciliacao"), QStringLiteral("Marca \"Exibir Conciliação\"."));
    const QCommandLineOption conciliacaoSomente = option(
        QStringLiteral("conciliacao-somente"),
        QStringLiteral("Escreve só a conciliação do dia, em linhas motivo;lote;seq;banda;sisbov, aviso;... e "
                       "total;esperadas=N;impressas=N;nao_impressas=N (sem PDF)."));
    const QCommandLineOption atrasoMaximo = option(
        QStringLiteral("atraso-maximo"),
        QStringLiteral("Numa réplica (somente leitura), o atraso em segundos acima do qual ela é recusada (saída 1); "
                       "sem esta opção, acima de 300 s só avisa. Uma réplica com a reposição pausada é sempre "
                       "recusada."),
        QStringLiteral("SEGUNDOS"));
    parser.addOptions({conexao, versao, linha, data, habilitacao, lote, camara, semConformePara, assinaturas,
                       saida, formato, impressora, copias, fingerprint, conciliacao, conciliacaoSomente,
                       verificar, pasta, de, ate, tarefas, atrasoMaximo});

    if (!parser.parse(arguments)) {
        throw UsageError(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        *help = parser.helpText();
        return std::nullopt;
    }
    // The files after --verificar are more files to check.
    if (!parser.positionalArguments().isEmpty() && !parser.isSet(verificar)) {
        throw UsageError(
            QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().constFirst()));
    }
    // A batch takes several lines.
    const bool batch = parser.isSet(pasta);
    for (const QCommandLineOption* single :
         {&conexao, &versao, &data, &saida, &formato, &impressora, &copias, &pasta, &de, &ate, &tarefas,
          &atrasoMaximo}) {
        if (parser.values(*single).size() > 1) {
            throw UsageError(QStringLiteral("--%1 dado mais de uma vez").arg(single->names().constFirst()));
        }
    }

    ReportOptions o;
    if (parser.isSet(versao)) {
        o.versao = wholeNumber(QStringLiteral("versao"), parser.value(versao));
        if (o.versao != 6 && o.versao != 7) {
            throw UsageError(QStringLiteral("--versao: '%1' não é 7 nem 6").arg(parser.value(versao)));
        }
    }
    if (parser.values(linha).size() > 1 && !batch) {
        throw UsageError(QStringLiteral("--linha dado mais de uma vez"));
    }
    for (const QString& value : parser.values(linha)) {
        o.linhas.append(wholeNumber(QStringLiteral("linha"), value));
    }
    if (!o.linhas.isEmpty()) {
        o.linha = o.linhas.constFirst();
    }
    if (parser.isSet(data)) {
        o.data = valores::verificarData(QStringLiteral("data"), parser.value(data));
    }
    o.habilitacoes = parser.values(habilitacao);
    o.lotes = parser.values(lote);
    o.camaras = parser.values(camara);
    o.exibirConformePara = !parser.isSet(semConformePara);
    o.exibirAssinaturas = parser.isSet(assinaturas);
    o.saida = parser.value(saida);
    o.impressora = parser.value(impressora);
    o.fingerprint = parser.isSet(fingerprint);
    o.conciliacao = parser.isSet(conciliacao);
    o.conciliacaoSomente = parser.isSet(conciliacaoSomente);
    o.conexao = parser.value(conexao);
    if (parser.isSet(copias)) {
        o.copias = wholeNumber(QStringLiteral("copias"), parser.value(copias));
        if (o.copias < 1) {
            throw UsageError(
                QStringLiteral("--copias: '%1' não é um número de cópias").arg(parser.value(copias)));
        }
        if (o.impressora.isEmpty()) {
            throw UsageError(QStringLiteral("--copias só vale com --impressora"));
        }
    }
    o.verificar = parser.values(verificar) + parser.positionalArguments();
    if (parser.isSet(atrasoMaximo)) {
        o.atrasoMaximo = wholeNumber(QStringLiteral("atraso-maximo"), parser.value(atrasoMaximo));
        if (*o.atrasoMaximo < 0) {
            throw UsageError(QStringLiteral("--atraso-maximo: '%1' não é um número de segundos")
                                 .arg(parser.value(atrasoMaximo)));
        }
    }
    if (parser.isSet(tarefas)) {
        o.tarefas = wholeNumber(QStringLiteral("tarefas"), parser.value(tarefas));
        if (o.tarefas < 1 || o.tarefas > valores::kTarefasMaximas) {
            throw UsageError(QStringLiteral("--tarefas: '%1' não é um número de tarefas de 1 a %2")
                                 .arg(parser.value(tarefas))
                                 .arg(valores::kTarefasMaximas));
        }
        if (!batch && o.verificar.isEmpty()) {
            throw UsageError(QStringLiteral("--tarefas só vale com --pasta ou --verificar"));
        }
    }
    if (batch) {
        o.pasta = parser.value(pasta);
        if (!parser.isSet(de) || !parser.isSet(ate)) {
            throw UsageError(QStringLiteral("--pasta pede --de e --ate"));
        }
        o.de = valores::verificarData(QStringLiteral("de"), parser.value(de));
        o.ate = valores::verificarData(QStringLiteral("ate"), parser.value(ate));
        if (*o.ate < *o.de) {
            throw UsageError(QStringLiteral("--ate: %1 é antes de --de %2").arg(parser.value(ate), parser.value(de)));
        }
        if (o.de->daysTo(*o.ate) >= valores::kDiasMaximos) {
            throw UsageError(QStringLiteral("--de/--ate: mais de %1 dias").arg(valores::kDiasMaximos));
        }
        // The file name tells only the line and day: a batch archives the whole day.
        for (const QCommandLineOption* screen : {&data, &habilitacao, &lote, &camara}) {
            if (parser.isSet(*screen)) {
                throw UsageError(QStringLiteral("--%1 não vale com --pasta, que arquiva o dia inteiro de cada linha")
                                     .arg(screen->names().constFirst()));
            }
        }
    } else {
        for (const QCommandLineOption* range : {&de, &ate}) {
            if (parser.isSet(*range)) {
                throw UsageError(QStringLiteral("--%1 só vale com --pasta").arg(range->names().constFirst()));
            }
        }
    }
    if (!o.verificar.isEmpty()) {
        for (const QCommandLineOption* screen :
             {&versao, &linha, &data, &habilitacao, &lote, &camara, &semConformePara, &assinaturas,
              &conciliacao}) {
            if (parser.isSet(*screen)) {
                throw UsageError(QStringLiteral("--%1: --verificar usa os parâmetros gravados no arquivo")
                                     .arg(screen->names().constFirst()));
            }
        }
    }
    const int outputs = int(!o.saida.isEmpty()) + int(!o.impressora.isEmpty()) + int(o.fingerprint) +
                        int(o.conciliacaoSomente) + int(!o.verificar.isEmpty()) + int(batch);
    if (outputs != 1) {
        throw UsageError(
            QStringLiteral("escolha uma saída: --saida ARQUIVO, --impressora FILA, --fingerprint, "
                           "--conciliacao-somente, --verificar ARQUIVO.pdf ou --pasta PASTA"));
    }
    if (parser.isSet(formato) && o.saida.isEmpty()) {
        throw UsageError(QStringLiteral("--formato só vale com --saida"));
    }
    const QString suffix = QFileInfo(o.saida).suffix().toLower();
    o.formato = parser.isSet(formato) ? parser.value(formato).toLower()
                : (suffix == u"xlsx" || suffix == u"csv") ? suffix
                                                           : QStringLiteral("pdf");
    if (o.formato != u"pdf" && o.formato != u"xlsx" && o.formato != u"csv") {
        throw UsageError(QStringLiteral("--formato: '%1' não é pdf, xlsx nem csv").arg(parser.value(formato)));
    }
    verificarValores(o);
    return o;
}

QString readConnectionText(const ReportOptions& options) {
    static const QString kOption = QStringLiteral("conexao");
    // Taken from the environment and wiped before anything else ran (segredos::protegerProcesso), so
    // that nothing this process starts (a print spooler) inherits the password, and /proc never shows it.
    const std::optional<QByteArray> fromEnvironment = segredos::conexaoDoAmbiente();
    if (options.conexao.isEmpty()) {
        if (!fromEnvironment) {
            throw UsageError(
                QStringLiteral("sem texto de conexão: use --conexao ARQUIVO ou a variável R08_CONEXAO"));
        }
        const QByteArray& text = *fromEnvironment;
        if (text.size() > limites::kTextoConexao) {
            throw UsageError(QStringLiteral("R08_CONEXAO passa do limite de %1 KiB")
                                 .arg(limites::kTextoConexao / 1024));
        }
        // The module takes the host's 8-bit text in the platform's native encoding.
        return QString::fromLocal8Bit(text);
    }
    return QString::fromLocal8Bit(options.conexao == u"-"
                                      ? limites::lerEntradaPadrao(kOption, limites::kTextoConexao)
                                      : limites::lerArquivo(kOption, options.conexao, limites::kTextoConexao));
}

}  // namespace r08report

/*
 * Turns a JSON value kind into its name and implements the ordered map of field entries. Each
 * added entry is paired with a copy of its dataset column name, and lookups compare against that
 * stored key while walking the vector from the front. Entries live on the heap, so pointers to
 * them survive later additions but not limpar or the map's destruction. A reference to a key
 * points into the vector itself and can be invalidated by the next addition.
 */
#include "DeDadosParaJSON.h"

#include <stdexcept>
#include <utility>

QString nomeTipoCampo(TJSONTipoCampo tipo) {
    switch (tipo) {
        case TJSONTipoCampo::tpString:
            return QStringLiteral("tpString");
        case TJSONTipoCampo::tpNumeric:
            return QStringLiteral("tpNumeric");
        case TJSONTipoCampo::tpInteger:
            return QStringLiteral("tpInteger");
        case TJSONTipoCampo::tpBoolean:
            return QStringLiteral("tpBoolean");
        case TJSONTipoCampo::tpDate:
            return QStringLiteral("tpDate");
        case TJSONTipoCampo::tpDateTime:
            return QStringLiteral("tpDateTime");
        case TJSONTipoCampo::tpMoney:
            return QStringLiteral("tpMoney");
    }
    // Reached only by a value outside the listed kinds, for instance one cast from ordinal 7.
    return {};
}

TDeDadosParaJSON::TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet),
      FNomeColunaAPI(ANomeColunaAPI),
      FTipoDoCampoJSON(ATipoDoCampoJSon) {}

void TMapaDadosParaJSON::adicionar(std::unique_ptr<TDeDadosParaJSON> entrada) {
    if (!entrada) {
        throw std::invalid_argument("TMapaDadosParaJSON::adicionar: no entry");
    }
    // The name is copied while entrada still owns the entry; after the move on the next line the
    // pointer is null.
    QString chave = entrada->NomeColunaDataSet();
    m_pares.push_back(Par{std::move(chave), std::move(entrada)});
}

void TMapaDadosParaJSON::adicionar(const QString& nomeColunaDataSet, const QString& nomeColunaAPI,
                                   TJSONTipoCampo tipo) {
    adicionar(std::make_unique<TDeDadosParaJSON>(nomeColunaDataSet, nomeColunaAPI, tipo));
}

const TMapaDadosParaJSON::Par& TMapaDadosParaJSON::par(qsizetype indice) const {
    // The sign is checked before the cast, which would turn -1 into a huge position. With 4 pairs,
    // 0 to 3 pass and 4 throws.
    if (indice < 0 || indice >= count()) {
        throw std::out_of_range("TMapaDadosParaJSON: index out of range");
    }
    return m_pares[static_cast<std::size_t>(indice)];
}

// Linear search that stops at the first match, so equal keys added later are reached only through
// todas or by index.
const TDeDadosParaJSON* TMapaDadosParaJSON::primeira(const QString& chave) const {
    for (const Par& p : m_pares) {
        if (p.chave == chave) {
            return p.entrada.get();
        }
    }
    return nullptr;
}

QList<const TDeDadosParaJSON*> TMapaDadosParaJSON::todas(const QString& chave) const {
    QList<const TDeDadosParaJSON*> resultado;
    for (const Par& p : m_pares) {
        if (p.chave == chave) {
            resultado.append(p.entrada.get());
        }
    }
    return resultado;
}

qsizetype TMapaDadosParaJSON::quantas(const QString& chave) const {
    qsizetype n = 0;
    for (const Par& p : m_pares) {
        if (p.chave == chave) {
            ++n;
        }
    }
    return n;
}

void TMapaDadosParaJSON::limpar() {
    // Entries are destroyed one by one in map order. Destroying an entry cannot
    // fail in C++ (its destructor only releases two strings), so the original's
    // "ignore an error and go on with the next entry" needs no code here.
    for (Par& p : m_pares) {
        p.entrada.reset();
    }
    m_pares.clear();
}

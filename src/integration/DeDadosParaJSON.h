#pragma once
/*
 * UDeDadosParaJSON: one entry of a field map for the external
 * traceability service, and the ordered map that holds such entries.
 *
 * An entry names a column of one of the plant's datasets, the field of the
 * service's JSON message that it feeds, and the kind of that JSON value. A map
 * is an ordered list of (key, entry) pairs in insertion order, keyed by the
 * entry's dataset column name. It is not sorted and does not refuse equal keys:
 * a dataset column written as a single blank marks a JSON field that no column
 * feeds, and several such entries may sit side by side in one map.
 */

#include <cstdint>
#include <memory>
#include <vector>

#include <QList>
#include <QString>

// Kinds of JSON value, ordinals 0 to 6 in this order.
enum class TJSONTipoCampo : std::uint8_t {
    tpString = 0,
    tpNumeric = 1,
    tpInteger = 2,
    tpBoolean = 3,
    tpDate = 4,
    tpDateTime = 5,
    tpMoney = 6,
};

// The name of a kind as the service documents them ("tpString" ...); empty for an unknown ordinal.
QString nomeTipoCampo(TJSONTipoCampo tipo);

// One mapping entry: dataset column -> JSON field and kind. A plain value with no behaviour.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon);

    const QString& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void setNomeColunaDataSet(const QString& valor) { FNomeColunaDataSet = valor; }

    const QString& NomeColunaAPI() const { return FNomeColunaAPI; }
    void setNomeColunaAPI(const QString& valor) { FNomeColunaAPI = valor; }

    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void setTipoDoCampoJSON(TJSONTipoCampo valor) { FTipoDoCampoJSON = valor; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// An ordered list of (key, entry) pairs that owns its entries. The key of a pair
// is the entry's dataset column name at the time it was added; the map hands its
// entries out read-only, so key and column name stay equal.
class TMapaDadosParaJSON {
public:
    TMapaDadosParaJSON() = default;
    ~TMapaDadosParaJSON() { limpar(); }
    TMapaDadosParaJSON(const TMapaDadosParaJSON&) = delete;
    TMapaDadosParaJSON& operator=(const TMapaDadosParaJSON&) = delete;
    TMapaDadosParaJSON(TMapaDadosParaJSON&&) noexcept = default;
    TMapaDadosParaJSON& operator=(TMapaDadosParaJSON&&) noexcept = default;

    // Appends the entry under its dataset column name and takes ownership of it.
    // Equal keys are kept, each as its own pair, in insertion order.
    void adicionar(std::unique_ptr<TDeDadosParaJSON> entrada);
    void adicionar(const QString& nomeColunaDataSet, const QString& nomeColunaAPI, TJSONTipoCampo tipo);

    qsizetype count() const { return static_cast<qsizetype>(m_pares.size()); }
    bool isEmpty() const { return m_pares.empty(); }

    // The pair at a position; throws std::out_of_range unless 0 <= indice < count().
    const QString& chave(qsizetype indice) const { return par(indice).chave; }
    const TDeDadosParaJSON& entrada(qsizetype indice) const { return *par(indice).entrada; }

    // The first entry with that key (exact, case-sensitive match), or nullptr.
    const TDeDadosParaJSON* primeira(const QString& chave) const;
    // Every entry with that key, in map order (several for the blank key).
    QList<const TDeDadosParaJSON*> todas(const QString& chave) const;
    // How many pairs carry that key.
    qsizetype quantas(const QString& chave) const;

    // Destroys every entry, in order, then empties the list.
    void limpar();

private:
    struct Par {
        QString chave;
        std::unique_ptr<TDeDadosParaJSON> entrada;
    };
    const Par& par(qsizetype indice) const;

    std::vector<Par> m_pares;
};

#pragma once
/*
 * UMapeamentoDadosParaJSON: the eight module-wide field maps from
 * the plant's dataset columns to the JSON fields of the external traceability
 * service, with their lifetime.
 *
 * The module builds the maps once at library start-up, before its main block
 *, and releases them at unload. Nothing in the module reads them;
 * they are the agreed vocabulary for an exporter that is not part of it.
 *
 *   CriarMapeamentosDadosParaJSON()    build all eight (a second call does nothing)
 *   LiberarMapeamentosDadosParaJSON()  release all eight (a second call does nothing)
 *   MapaEscalaAbate() ... MapaMeiaCarcaca(), MapaDadosParaJSON(TMapaJSON)
 *                                      the map, or nullptr when the maps are not built
 *
 * Maps left built when the process ends are released by static destruction.
 * Everything runs on the host's user-interface thread; there are no locks.
 */

#include <array>

#include <QString>

#include "DeDadosParaJSON.h"

// The eight maps, in the order in which they are built.
enum class TMapaJSON {
    EscalaAbate,
    NotaFiscalProdutor,
    Carcaca,
    PesagemLote,
    Pesagem,
    CarcacaLote,
    FornecedorLote,
    MeiaCarcaca,
};

inline constexpr std::array<TMapaJSON, 8> TodosOsMapasJSON = {
    TMapaJSON::EscalaAbate, TMapaJSON::NotaFiscalProdutor, TMapaJSON::Carcaca,        TMapaJSON::PesagemLote,
    TMapaJSON::Pesagem,     TMapaJSON::CarcacaLote,        TMapaJSON::FornecedorLote, TMapaJSON::MeiaCarcaca,
};

// The variable name of a map in the original module, e.g. "MapaEscalaAbate".
QString nomeMapaJSON(TMapaJSON qual);

// Builds the eight maps, each created empty and filled in row order. When the
// maps are already built it does nothing, so entries are never duplicated. Either
// all eight are built or (on an allocation failure, which propagates) none is.
void CriarMapeamentosDadosParaJSON();

// Releases the eight maps in build order: each map's entries in order, then the
// map, whose accessor then returns nullptr. Does nothing when nothing is built.
void LiberarMapeamentosDadosParaJSON();

// True between CriarMapeamentosDadosParaJSON and LiberarMapeamentosDadosParaJSON.
bool MapeamentosDadosParaJSONCriados();

// A map, or nullptr when the maps are not built (before start-up, after release).
const TMapaDadosParaJSON* MapaDadosParaJSON(TMapaJSON qual);

const TMapaDadosParaJSON* MapaEscalaAbate();
const TMapaDadosParaJSON* MapaNotaFiscalProdutor();
const TMapaDadosParaJSON* MapaCarcaca();
const TMapaDadosParaJSON* MapaPesagemLote();
const TMapaDadosParaJSON* MapaPesagem();
const TMapaDadosParaJSON* MapaCarcacaLote();
const TMapaDadosParaJSON* MapaFornecedorLote();
const TMapaDadosParaJSON* MapaMeiaCarcaca();

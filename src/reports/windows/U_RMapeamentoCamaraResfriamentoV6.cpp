/*
 * Builds the version 7 window over report version 6, then replaces the object name the base
 * constructor set.
 */
#include "U_RMapeamentoCamaraResfriamentoV6.h"

TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(data::Connection& connection, QWidget* parent)
    : TF_RMapeamentoCamaraResfriamentoV7(connection, 6, parent) {
    setObjectName(QStringLiteral("F_RMapeamentoCamaraResfriamentoV6"));
}

TF_RMapeamentoCamaraResfriamentoV6::~TF_RMapeamentoCamaraResfriamentoV6() = default;

#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include "U_ZANTO7.h"

TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(QWidget* parent)
    : TF_RMapeamentoCamaraResfriamentoV7(parent, std::make_unique<r08::R08ReportV6>(mainConnection())) {
    setObjectName(QStringLiteral("F_RMapeamentoCamaraResfriamentoV6"));
}

TF_RMapeamentoCamaraResfriamentoV6::~TF_RMapeamentoCamaraResfriamentoV6() = default;

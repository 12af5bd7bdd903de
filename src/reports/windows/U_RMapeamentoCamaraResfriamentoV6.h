#pragma once

#include "U_RMapeamentoCamaraResfriamentoV7.h"

// Version 6 of the R08 window: version 7's screen over version 6 of the report
// (r08::R08ReportV6, which states the differences).
class TF_RMapeamentoCamaraResfriamentoV6 : public TF_RMapeamentoCamaraResfriamentoV7 {
    Q_OBJECT
public:
    explicit TF_RMapeamentoCamaraResfriamentoV6(data::Connection& connection, QWidget* parent = nullptr);
    ~TF_RMapeamentoCamaraResfriamentoV6() override;
};

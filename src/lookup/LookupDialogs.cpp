/*
 * Creates and destroys the two module-wide lookup dialogs, whose global pointers double as the
 * record of whether each one exists, so both functions can be called repeatedly.
 */
#include "LookupDialogs.h"

#include "C_PesquisaGlobal7.h"
#include "C_PesquisaGlobal7Report.h"

void CriarDialogosPesquisa() {
    if (!F_PesquisaGlobal7) {
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7();
    }
    if (!F_PesquisaGlobal7Report) {
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report();
    }
}

void LiberarDialogosPesquisa() {
    if (TF_PesquisaGlobal7* single = F_PesquisaGlobal7) {
        F_PesquisaGlobal7 = nullptr;
        delete single;
    }
    if (TF_PesquisaGlobal7Report* multi = F_PesquisaGlobal7Report) {
        F_PesquisaGlobal7Report = nullptr;
        delete multi;
    }
}

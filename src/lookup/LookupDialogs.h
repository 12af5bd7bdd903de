#pragma once

// The module-wide lookup dialogs F_PesquisaGlobal7 and F_PesquisaGlobal7Report.

// Creates both dialogs (at module start-up, once the session object exists).
// Does nothing for a dialog that already exists.
void CriarDialogosPesquisa();

// Destroys them (LibExit): F_PesquisaGlobal7 first, then F_PesquisaGlobal7Report,
// each variable emptied before its dialog goes. A second call does nothing.
void LiberarDialogosPesquisa();

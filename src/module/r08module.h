#pragma once
/*
 * r08module: the report module "R08 - Mapeamento de Câmaras de Resfriamento".
 *
 * A host loads the library at run time and drives it through five entry points,
 * exported with C linkage under exactly these names:
 *
 *   DBSyncXE       hand over the connection text and open the database session
 *   SetEmpresa     change the company of the open database session
 *   Ex_F_RMapeamentoCamaraResfriamentoV7 / ...V6
 *                  open a new report window, modally (the call returns when the
 *                  user closes it) or modelessly (the call returns at once)
 *   LibExit        release the module-wide objects before unloading the library
 *
 * Expected order: load, DBSyncXE, any number of SetEmpresa and report calls,
 * LibExit, unload. Everything runs on the host's user-interface thread.
 *
 * Connection text: NUL-terminated 8-bit text in the platform's native 8-bit
 * encoding, lines NAME=VALUE separated by CR LF, LF or CR:
 *   SERVER NAME=host[:port]/database   (host may be a Unix-socket directory)
 *   USER NAME=...
 *   PASSWORD=...
 *   DEFAULT COMPANY=...                (the company applied at every connect)
 *
 * Errors: no entry point catches errors. A failure inside one (server
 * unreachable, credentials refused, a failing statement) leaves the call as a
 * C++ exception derived from std::exception whose what() is the error text in
 * UTF-8. A C++ host catches std::exception around each call.
 */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(__i386__) && defined(R08_ORIGINAL_WINDOWS_HOST)
/*
 * The original 32-bit Windows host used its toolchain's register convention:
 * the first three integer or pointer arguments in EAX, EDX and ECX, in that
 * order; a floating-point argument on the stack, removed by the called function;
 * no return values. With GCC or Clang that is regparm(3) plus callee cleanup.
 */
#define R08_API __attribute__((dllexport, regparm(3), stdcall))
#else
/* This platform: the native C calling convention, default symbol visibility. */
#define R08_API __attribute__((visibility("default")))
#endif

/* The first two arguments are not used. */
R08_API void DBSyncXE(void* unused1, void* unused2, const char* connectionText);

/* Sets the company of the open database session; a reconnect returns to DEFAULT COMPANY. */
R08_API void SetEmpresa(double company);

/* Opens a new report window; modal non-zero waits until the user closes it. */
R08_API void Ex_F_RMapeamentoCamaraResfriamentoV7(void* unused, unsigned char modal);
R08_API void Ex_F_RMapeamentoCamaraResfriamentoV6(void* unused, unsigned char modal);

/* Destroys the lookup dialogs and the session object (closing the connection). A second call does nothing. */
R08_API void LibExit(void);

#ifdef __cplusplus
}
#endif

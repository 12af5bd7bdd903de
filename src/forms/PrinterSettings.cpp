/*
 * Keeps one QPrinter, made on first request and deleted with the application object, and builds
 * print dialogs that edit it directly.
 */
#include "PrinterSettings.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace forms {

namespace {
QPrinter* g_printer = nullptr;
}

QPrinter& sharedPrinter() {
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // Released with the application object, as the module's other windows are.
        qAddPostRoutine([] {
            delete g_printer;
            // Null again makes a later call create a new printer instead of returning a deleted
            // one.
            g_printer = nullptr;
        });
    }
    return *g_printer;
}

QPrintDialog* newPrintDialog(QWidget* parent) {
    auto* dialog = new QPrintDialog(&sharedPrinter(), parent);
    dialog->setObjectName(QStringLiteral("PrintDialog1"));
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog;
}

}  // namespace forms

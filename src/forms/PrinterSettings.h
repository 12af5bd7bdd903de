#pragma once

class QPrintDialog;
class QPrinter;
class QWidget;

namespace forms {

// The printer settings every window of the module shares: what a printer
// dialog chose (printer, pages, copies) is what the next printing uses,
// whether it starts from a report window or from the preview.
QPrinter& sharedPrinter();

// A printer dialog on the shared settings, with the page-range choice; owned by parent.
QPrintDialog* newPrintDialog(QWidget* parent);

}  // namespace forms

// This variant of the module library opens a plain window for the version 7
// report, so that host tests can end with a modeless report window still open.
#include <QWidget>

#include "Module.h"

namespace {

__attribute__((constructor)) void registerTestReportWindow() {
    module::setReportWindowFactory(7, [] {
        auto* window = new QWidget;
        window->setWindowTitle(QStringLiteral("R08 test report window"));
        return window;
    });
}

}  // namespace

#include "Module.h"

#include <QApplication>
#include <QMap>
#include <QPointer>

#include "Error.h"
#include "FormatSettings.h"
#include "LookupDialogs.h"
#include "MapeamentoDadosParaJSON.h"
#include "ReportWindows.h"
#include "U_Global_Library.h"

namespace module {

namespace {

struct State {
    QApplication* ownApplication = nullptr;  // only when the host had none
    bool started = false;
    QMap<int, WindowFactory> factories;
    QList<QPointer<QWidget>> windows;  // report windows not yet destroyed
};

State& state() {
    static State s;
    return s;
}

void createApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "r08module";
    static char* argv[] = {name, nullptr};
    state().ownApplication = new QApplication(argc, argv);
}

}  // namespace

void load() {
    CriarMapeamentosDadosParaJSON();
    registerReportWindows();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ensureStarted();
    }
}

void ensureStarted() {
    createApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw data::Error(QStringLiteral(
            "O módulo precisa de uma aplicação com janelas (QApplication) no programa que o carrega."));
    }
    if (!Global_Library) {
        Global_Library = new TGlobal_Library();
    }
    CriarDialogosPesquisa();
    core::FormatSettings::instance().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    state().started = true;
}

void libExit() {
    LiberarDialogosPesquisa();
    if (Global_Library) {
        TGlobal_Library* library = Global_Library;
        Global_Library = nullptr;
        delete library;
    }
    state().started = false;
}

void unload() {
    // Windows may only go while an application object exists. When the host's has
    // already gone, the process is ending and the windowing system with it.
    if (QCoreApplication::instance()) {
        libExit();
        for (const QPointer<QWidget>& w : std::as_const(state().windows)) {
            delete w.data();
        }
    }
    state().windows.clear();
    LiberarMapeamentosDadosParaJSON();
    if (state().ownApplication) {
        delete state().ownApplication;
        state().ownApplication = nullptr;
    }
}

void setReportWindowFactory(int version, WindowFactory factory) {
    state().factories.insert(version, std::move(factory));
}

QWidget* createReportWindow(int version) {
    const WindowFactory factory = state().factories.value(version);
    if (!factory) {
        throw data::Error(
            QStringLiteral("O relatório R08 versão %1 ainda não está disponível neste módulo.").arg(version));
    }
    QWidget* window = factory();
    state().windows.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    state().windows.append(window);
    return window;
}

}  // namespace module

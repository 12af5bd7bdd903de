#include "Module.h"

#include <utility>

#include <QApplication>
#include <QMap>
#include <QPointer>

#include "ConnectionText.h"
#include "Error.h"
#include "FormatSettings.h"
#include "LookupDialogs.h"
#include "MapeamentoDadosParaJSON.h"
#include "QtTranslations.h"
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

// On the heap and never destroyed by a static destructor: at process exit the
// operating system takes it back, and only an unload (dlclose) releases it.
State* g_state = nullptr;

State& state() {
    if (!g_state) {
        g_state = new State;
    }
    return *g_state;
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
    // A host with its own application object chose its own translations.
    core::installQtTranslations();
}

void releaseReportWindows() {
    if (!g_state || !QCoreApplication::instance()) {
        return;
    }
    for (const QPointer<QWidget>& w : std::exchange(g_state->windows, {})) {
        delete w.data();
    }
}

void releaseSession() {
    if (TGlobal_Library* library = std::exchange(Global_Library, nullptr)) {
        delete library;
    }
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

void connect(const ConnectionText& text) {
    ensureStarted();
    Global_Library->conectar(text.serverName, text.userName, text.password, text.defaultCompany);
}

void libExit() {
    // Report windows read through the session: none may outlive it.
    releaseReportWindows();
    LiberarDialogosPesquisa();
    releaseSession();
    if (g_state) {
        g_state->started = false;
    }
}

void unload() {
    // Widgets may only go while an application object exists. When the host's has
    // already gone, its windowing system went with it and they are left as they are.
    if (QCoreApplication::instance()) {
        releaseReportWindows();
        LiberarDialogosPesquisa();
    }
    releaseSession();
    LiberarMapeamentosDadosParaJSON();
    if (State* s = std::exchange(g_state, nullptr)) {
        delete s->ownApplication;
        delete s;
    }
}

void setReportWindowFactory(int version, WindowFactory factory) {
    state().factories.insert(version, std::move(factory));
}

bool hasReportWindowFactory(int version) {
    return bool(state().factories.value(version));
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

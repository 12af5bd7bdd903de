#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QTextStream>

class ModuleLibrary;

// The host's actions run from a comma-separated list instead of a window, for tests and CI. Prints one
// line per step ("ok STEP" or "error STEP: TEXT"); modal windows that show meanwhile are closed at once,
// and the step's line says which ones were ("ok v7modal: closed window "..."").
class HostScript {
public:
    struct Step {
        enum class Action { Load, Connect, Company, OpenV7, OpenV6, LibExit, Unload, Wait, Exit };
        QString text;  // as written in the script
        Action action = Action::Load;
        double company = 0;
        bool modal = false;
        int milliseconds = 0;
    };

    // Steps: load, connect, company=N, v7modal, v7modeless, v6modal, v6modeless, libexit, unload, wait=MS,
    // exit (the host ends at once, the library left as it is).
    // Throws std::invalid_argument naming the first step it does not understand.
    static QList<Step> parse(const QString& script);

    // connectionText: the text for connect; none when the host was given no connection text.
    HostScript(ModuleLibrary& library, QString libraryFile, std::optional<QString> connectionText,
               QTextStream& out);

    // Loads the library, runs every step (also after a failed one) and, when the library is still loaded
    // at the end, finishes as the client does when it closes: libexit (if not called yet) and unload.
    // An exit step ends the run there, with no libexit or unload after it.
    // True when every step succeeded.
    bool run(const QList<Step>& steps);

private:
    bool runStep(const Step& step);
    void perform(const Step& step);

    ModuleLibrary& m_library;
    QString m_libraryFile;
    std::optional<QString> m_connectionText;
    QStringList m_passwords;
    QTextStream& m_out;
};

#pragma once

#include <functional>

#include <QMainWindow>
#include <QDate>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class ModuleLibrary;

// The host's window: the connection text (its password masked) and one button per module call,
// each call's outcome in the status line and a module error in a message box.
class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    HostWindow(ModuleLibrary& library, const QString& libraryFile, const QString& connectionText,
               QWidget* parent = nullptr);

    // Loads the library named in the window; false (after an error box) when it cannot.
    bool loadLibrary();
    // For a first look: connects, opens the version 7 window modelessly and sets its
    // slaughter date to the given day, as a user would before pressing Visualiza.
    void openReportOn(const QDate& day);

protected:
    // Closing the host finishes as the client does: LibExit when still owed, then unload.
    void closeEvent(QCloseEvent* event) override;

private:
    void unloadLibrary();
    void connectDatabase();
    void changeCompany();
    void openReport(int version, bool modal);
    void libExit();

    // Runs one module call: the outcome goes to the status line; an error also to a message box.
    bool call(const QString& what, const std::function<void()>& action);
    void maskConnectionText();
    void updateActions();

    ModuleLibrary& m_library;
    QStringList m_passwords;
    QLineEdit* m_libraryFile = nullptr;
    QPlainTextEdit* m_connectionText = nullptr;
    QSpinBox* m_company = nullptr;
    QPushButton* m_load = nullptr;
    QList<QPushButton*> m_moduleButtons;
};

#pragma once

#include <clocale>

#include <QByteArray>

// The process's locale for the C library (what a program's QApplication sets from LC_ALL) while one lives.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) : m_previous(setlocale(LC_ALL, nullptr)) {
        m_set = setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { setlocale(LC_ALL, m_previous.constData()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool isSet() const { return m_set; }

private:
    QByteArray m_previous;
    bool m_set = false;
};

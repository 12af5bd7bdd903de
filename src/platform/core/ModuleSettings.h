#pragma once

#include <QString>

namespace core {

// Settings of the module that do not come from the host. A setting NAME is read
// from the environment variable R08_NAME (upper case) or else from the line
// "NAME=value" of the file r08module.conf beside the module's library.
// Values are secrets as often as not: never log or show them.
class ModuleSettings {
public:
    static QString value(const QString& name);
    // The folder of the file that holds this code (the module's library).
    static QString moduleFolder();
};

}  // namespace core

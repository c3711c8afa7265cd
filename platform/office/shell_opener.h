#pragma once
// Opens a file with the program the desktop associates with it.
// Tests install a fake.
#include <QString>

namespace qm::office {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual bool open(const QString& path);

    static ShellOpener& instance();
    static void install(ShellOpener* s);  // nullptr restores the real one
};

} // namespace qm::office

#pragma once
// The program's own version and how it is compared with the versions kept
// in CONTROL (CURRENTEXEVERSION, CURRENTDBVERSION).
#include <QString>

namespace qm {

// "%d.%d.%d.%d" of the build's version (QUILLMAR_VERSION; missing parts are 0).
QString programVersion();
// A version text as four numbers "a.b.c.d": missing parts are 0, blanks
// around the text are ignored. Text that is not a version stays as it is
// (trimmed), so it only equals itself.
QString normalizedVersion(const QString& version);
// Whether two version texts name the same version ("1.0.0" and "1.0.0.0" do).
bool sameVersion(const QString& a, const QString& b);

} // namespace qm

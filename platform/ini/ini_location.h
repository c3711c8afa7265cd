#pragma once
// Where the workstation's INI files live. The folder stands for the Windows
// directory of the old system: $QUILLMAR_INI_DIR when set, else
// $XDG_CONFIG_HOME/quillmar (~/.config/quillmar); it is created (mode 0700)
// when missing.
#include <QString>

namespace qm {

// The INI folder, without a trailing slash; created when missing.
QString iniDirectory();

// The full path of an INI file named as the old system named it. Any folder
// or drive in the name is dropped ("C:\MyINI.INI" -> "MyINI.INI"), and an
// existing file in the INI folder whose name differs only in case is used
// ("QUILLMAR.INI" finds "Quillmar.ini"); otherwise the name as given.
QString iniPath(const QString& name);

} // namespace qm

#pragma once
// What the system information window lists about this workstation: the
// facts a support call asks for first.
#include <QList>
#include <QPair>
#include <QString>

namespace qm::maint {

// Name and value, in the order shown.
QList<QPair<QString, QString>> systemInformation();

} // namespace qm::maint

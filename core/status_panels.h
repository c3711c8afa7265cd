#pragma once
// The layout and texts of the main window's six status-bar panels:
//   0 open file (or a moving gauge while a file window opens), 320, centred;
//   1 program version, 50;  2 cleared when a file window closes, 100;
//   3 Server, 100;  4 CurrentUser, 100;  5 date and time, 160.
#include <QDateTime>
#include <QList>
#include <QString>

namespace qm {

inline constexpr int kStatusPanelCount = 6;

// Widths of the six panels for a main window `windowWidth` pixels wide:
// below 800 pixels panel 0 becomes the window width less 458 (never less
// than 0); the others keep their widths.
QList<int> statusPanelWidths(int windowWidth);

// Panel 0 for an open file: "File: [" + trimmed prefix + trimmed number +
// "] " + trimmed description.
QString fileStatusText(const QString& prefix, const QString& number, const QString& description);

// Panel 5: the time "HH:MM" followed by the date "   ddd, dd mmm yyyy"
// ("14:05   Tue, 05 Mar 2024"), English names.
QString statusClockText(const QDateTime& t);

} // namespace qm

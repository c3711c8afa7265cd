#pragma once
// The main window's status bar `StatusBar`: six fixed-width panels (see
// status_panels.h). Panel 0 shows either text or a moving gauge.
#include <QStatusBar>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace qm {

class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent = nullptr);

    QString panelText(int i) const;
    void setPanelText(int i, const QString& text);
    int panelWidth(int i) const;

    // Lays the panels out for a main window this wide.
    void applyWindowWidth(int windowWidth);

    // Panel 0: normal text, or the moving gauge; enabled or greyed.
    void showGauge(bool on);
    bool gaugeShown() const;
    void setPanel0Enabled(bool on);
    bool panel0Enabled() const;

private:
    QStackedWidget* m_panel0;
    QLabel* m_panel0Text;
    QProgressBar* m_gauge;
    QList<QWidget*> m_panels; // the six panel widgets
};

} // namespace qm

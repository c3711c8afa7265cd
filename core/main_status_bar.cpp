/*
 * Builds the main window's status bar as kStatusPanelCount panels kept in m_panels in index order.
 * Panel 0 is a stacked widget that switches between a centred label and a busy progress bar, and
 * every later panel is a sunken label. The text, width and panel-0 methods all index m_panels, so
 * the constructor must append the panels in the order their indexes mean. Widths come only from
 * statusPanelWidths() through applyWindowWidth(). The constructor applies them once for a
 * 1024-wide window until the owner passes the real width.
 */
#include "core/main_status_bar.h"

#include "core/status_panels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

namespace qm {

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    m_panel0 = new QStackedWidget(this);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    m_panel0Text = new QLabel(m_panel0);
    m_panel0Text->setAlignment(Qt::AlignCenter);
    m_gauge = new QProgressBar(m_panel0);
    // With both bounds 0 the bar animates as a busy indicator, so the gauge never needs setValue
    // calls.
    m_gauge->setRange(0, 0); // moving
    m_gauge->setTextVisible(false);
    m_panel0->addWidget(m_panel0Text);
    m_panel0->addWidget(m_gauge);
    // Panel 0 starts greyed until setPanel0Enabled(true).
    m_panel0->setEnabled(false);
    m_panels << m_panel0;
    addWidget(m_panel0);
    for (int i = 1; i < kStatusPanelCount; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setIndent(1); // the panels' widths are tight: the version and the clock fit whole
        m_panels << l;
        addWidget(l);
    }
    applyWindowWidth(1024);
}

// Panel 0's text lives in the label inside the stack, not in m_panels[0], so it is read there. An
// index out of range gives an empty string.
QString MainStatusBar::panelText(int i) const
{
    if (i == 0)
        return m_panel0Text->text();
    if (i > 0 && i < kStatusPanelCount)
        return static_cast<QLabel*>(m_panels[i])->text();
    return {};
}

// An index out of range is ignored silently.
void MainStatusBar::setPanelText(int i, const QString& text)
{
    if (i == 0)
        m_panel0Text->setText(text);
    else if (i > 0 && i < kStatusPanelCount)
        static_cast<QLabel*>(m_panels[i])->setText(text);
}

int MainStatusBar::panelWidth(int i) const
{
    // setFixedWidth also sets the minimum width, so this reports the last width applied. A bad
    // index gives 0.
    return i >= 0 && i < kStatusPanelCount ? m_panels[i]->minimumWidth() : 0;
}

void MainStatusBar::applyWindowWidth(int windowWidth)
{
    // widths must hold at least kStatusPanelCount entries, because the loop indexes it unchecked.
    const QList<int> widths = statusPanelWidths(windowWidth);
    for (int i = 0; i < kStatusPanelCount; ++i)
        m_panels[i]->setFixedWidth(widths[i]);
}

void MainStatusBar::showGauge(bool on)
{
    // Index 1 is the gauge and index 0 the label, following the addWidget order in the
    // constructor.
    m_panel0->setCurrentIndex(on ? 1 : 0);
}

bool MainStatusBar::gaugeShown() const
{
    return m_panel0->currentIndex() == 1;
}

void MainStatusBar::setPanel0Enabled(bool on)
{
    m_panel0->setEnabled(on);
}

bool MainStatusBar::panel0Enabled() const
{
    return m_panel0->isEnabled();
}

} // namespace qm

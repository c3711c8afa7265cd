/*
 * Builds the frameless, always-on-top splash window: a picture, two labels the caller fills and a
 * progress bar, stacked vertically. It is sized to its contents and centred on the primary screen.
 * Callers then move the bar through setGauge while start-up proceeds.
 */
#include "core/splash_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace qm {

TDlg_SplashScreen::TDlg_SplashScreen(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Dlg_SplashScreen"));
    setWindowTitle(QStringLiteral(" "));
    auto* layout = new QVBoxLayout(this);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAlignment(Qt::AlignCenter);
    // When the resource image is missing, the label shows a heading instead, so the window still
    // has content to size to.
    const QPixmap pix(QStringLiteral(":/images/splash.jpg"));
    if (!pix.isNull())
        picture->setPixmap(pix);
    else
        picture->setText(QStringLiteral("<h1>Quillmar</h1>"));
    layout->addWidget(picture);
    klVersionText = new QLabel(this);
    klVersionText->setObjectName(QStringLiteral("klVersionText"));
    layout->addWidget(klVersionText);
    lbVerNum = new QLabel(this);
    lbVerNum->setObjectName(QStringLiteral("lbVerNum"));
    layout->addWidget(lbVerNum);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // setGauge positions are on this scale; QProgressBar ignores a value outside 0 to 210 and
    // keeps the previous one.
    ProgressBar->setRange(0, 210);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    layout->addWidget(ProgressBar);
    // The window is sized before it is centred, because rect() must already hold the final size.
    adjustSize();
    if (QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TDlg_SplashScreen::setGauge(int position)
{
    ProgressBar->setValue(position);
}

} // namespace qm

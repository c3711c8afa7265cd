/*
 * Draws the two padlock pictures of the client page's edit button with QPainter on a 20 by 20
 * transparent pixmap and hands them out by index. Each picture is drawn the first time lockImage
 * runs and then kept in a function-local static.
 */
#include "files/lock_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qm::trust {

namespace {

QIcon drawLock(bool open)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shackle: raised and swung to the right when open.
    QPen shackle(QColor(90, 90, 90), 2.2);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // When open, the shackle rises by 3.5 and moves 4 right, and its right leg stops at 6 - lift
    // instead of 10, so it hangs free of the body.
    const qreal lift = open ? 3.5 : 0.0;
    const qreal shift = open ? 4.0 : 0.0;
    arc.moveTo(6 + shift, 10 - lift);
    arc.lineTo(6 + shift, 6 - lift);
    arc.arcTo(QRectF(6 + shift, 2 - lift, 8, 8), 180, -180);
    arc.lineTo(14 + shift, open ? 6 - lift : 10);
    p.drawPath(arc);
    // The body.
    p.setPen(QPen(QColor(120, 85, 10), 1));
    p.setBrush(open ? QColor(120, 200, 90) : QColor(235, 185, 40));
    p.drawRoundedRect(QRectF(3.5, 9.5, 13, 9), 1.5, 1.5);
    p.setBrush(QColor(60, 45, 10));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(10, 13.5), 1.4, 1.4);
    p.end();
    return QIcon(pm);
}

} // namespace

QIcon lockImage(int index)
{
    static const QIcon closed = drawLock(false);
    static const QIcon open = drawLock(true);
    // Any index other than kLockOpen, out-of-range values included, gives the closed padlock.
    return index == kLockOpen ? open : closed;
}

} // namespace qm::trust

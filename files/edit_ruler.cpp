/*
 * Converts paragraph indents in points to and from marker positions in pixels at 96 pixels to the
 * inch, and lets the user drag three markers to set them. The editor passes each block format's
 * indents to placeMarkers(); a press on a marker starts a drag, moves shift it, and the release
 * converts its position back to points and emits firstAndLeftDropped or rightDropped. One
 * m_dragging flag and m_halfWidth are shared by all three markers. While a drag runs,
 * placeMarkers() only stores the indents.
 */
#include "files/edit_ruler.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlockFormat>

#include <cmath>

namespace qm {

namespace ruler {

namespace {
// Pixel column where text starts; a marker's centre sits over its indent measured from here.
constexpr int kTextMargin = 6;
// Points to pixels and back, cut toward zero (exact integer arithmetic).
int toPixels(int points) { return points * 4 / 3; }
int toPoints(int pixels) { return pixels * 3 / 4; }
// Rounds to nearest, unlike toPoints, because block-format margins can hold fractional pixels.
int roundedPoints(double pixels) { return static_cast<int>(std::lround(pixels * 0.75)); }
} // namespace

// Marker left plus half width 4 puts its centre at kTextMargin + pixels: first 12 pt gives 16 + 2
// = 18, and firstIndentAt(18, 4) gives toPoints(16) = 12 again.
int firstMarkerLeft(int firstIndent) { return toPixels(firstIndent) + 2; }
int leftMarkerLeft(int leftIndent, int firstIndent) { return toPixels(leftIndent + firstIndent) + 2; }
// Mirrors from the right edge: with width 400 and right 0, toPixels(6) = 8 gives 386, and
// rightIndentAt(400, 386, 4) gives toPoints(16) - 12 = 0.
int rightMarkerLeft(int rulerWidth, int rightIndent) { return rulerWidth - toPixels(rightIndent + 6) - 6; }
int firstIndentAt(int markerLeft, int halfWidth) { return toPoints(markerLeft + halfWidth - kTextMargin); }
// The left indent is stored relative to the first indent, so the first indent is subtracted.
int leftIndentAt(int markerLeft, int halfWidth, int firstIndent)
{
    return toPoints(markerLeft + halfWidth - kTextMargin) - firstIndent;
}
int rightIndentAt(int rulerWidth, int markerLeft, int halfWidth)
{
    return toPoints(rulerWidth + halfWidth - markerLeft - 2) - 12;
}

RulerIndents indentsOf(const QTextBlockFormat& format)
{
    RulerIndents r;
    // The first line starts at leftMargin + textIndent; the other lines start textIndent after it.
    r.first = roundedPoints(format.leftMargin() + format.textIndent());
    r.left = roundedPoints(-format.textIndent());
    r.right = roundedPoints(format.rightMargin());
    return r;
}

void setFirstAndLeft(QTextBlockFormat& format, int firstIndent, int leftIndent)
{
    // The other lines start at first + left; the first line is `left` before them.
    format.setLeftMargin((firstIndent + leftIndent) * 4.0 / 3.0);
    // Example: first 12, left 24 gives leftMargin 48 px and textIndent -32 px, which indentsOf
    // reads back as 12 and 24.
    format.setTextIndent(-leftIndent * 4.0 / 3.0);
}

void setRight(QTextBlockFormat& format, int rightIndent) { format.setRightMargin(rightIndent * 4.0 / 3.0); }

} // namespace ruler

namespace {
// The markers: small triangles, 9 pixels wide (half width 4).
QLabel* makeMarker(QWidget* parent, const char* name, const QString& glyph, const QString& tip)
{
    auto* m = new QLabel(glyph, parent);
    m->setObjectName(QLatin1String(name));
    m->setFixedSize(9, 10);
    m->setAlignment(Qt::AlignCenter);
    QFont f = m->font();
    f.setPixelSize(9);
    m->setFont(f);
    m->setToolTip(tip);
    m->setCursor(Qt::SizeHorCursor);
    return m;
}
} // namespace

EditRuler::EditRuler(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(26);
    setFrameShape(QFrame::StyledPanel);
    FirstInd = makeMarker(this, "FirstInd", QStringLiteral("\u25BC"), tr("First Indent"));
    LeftInd = makeMarker(this, "LeftInd", QStringLiteral("\u25B2"), tr("Left Indent"));
    RightInd = makeMarker(this, "RightInd", QStringLiteral("\u25B2"), tr("Right Indent"));
    FirstInd->move(0, 2);
    LeftInd->move(0, 14);
    RightInd->move(0, 14);
    RulerLine = new QFrame(this);
    RulerLine->setObjectName(QStringLiteral("RulerLine"));
    RulerLine->setFrameShape(QFrame::HLine);
    RulerLine->setFrameShadow(QFrame::Sunken);
    RulerLine->setGeometry(4, 12, 10, 2);
    for (QLabel* m : {FirstInd, LeftInd, RightInd}) {
        m->installEventFilter(this);
        m->raise();
    }
    // Starts at zero indents until the editor supplies a block's indents.
    placeMarkers({});
}

void EditRuler::placeMarkers(const RulerIndents& indents)
{
    m_indents = indents;
    // The indents are stored even during a drag so the release and RulerResize() use the latest
    // ones, but the markers are not moved under the user's pointer.
    if (m_dragging)
        return;
    FirstInd->move(ruler::firstMarkerLeft(indents.first), FirstInd->y());
    LeftInd->move(ruler::leftMarkerLeft(indents.left, indents.first), LeftInd->y());
    RightInd->move(ruler::rightMarkerLeft(contentsRect().width(), indents.right), RightInd->y());
}

void EditRuler::RulerItemMouseDown(QLabel* marker, int x)
{
    m_halfWidth = marker->width() / 2;
    m_dragging = true;
    // x is in the marker's own coordinates, so this centres the marker under the pointer: left 50,
    // press at 7 gives 53.
    marker->move(x + marker->x() - m_halfWidth, marker->y());
}

void EditRuler::RulerItemMouseMove(QLabel* marker, int x)
{
    if (m_dragging)
        marker->move(x + marker->x() - m_halfWidth, marker->y());
}

void EditRuler::FirstIndMouseUp()
{
    m_dragging = false;
    const int first = ruler::firstIndentAt(FirstInd->x(), m_halfWidth);
    // The left indent is relative to the new first indent, so the left marker's on-screen position
    // is kept and only its relative value changes.
    const int left = ruler::leftIndentAt(LeftInd->x(), m_halfWidth, first);
    emit firstAndLeftDropped(first, left);
}

void EditRuler::LeftIndMouseUp()
{
    m_dragging = false;
    const int left = ruler::leftIndentAt(LeftInd->x(), m_halfWidth, m_indents.first);
    emit firstAndLeftDropped(m_indents.first, left);
}

void EditRuler::RightIndMouseUp()
{
    m_dragging = false;
    emit rightDropped(ruler::rightIndentAt(contentsRect().width(), RightInd->x(), m_halfWidth));
}

void EditRuler::RulerResize()
{
    const int margin = RulerLine->x();
    // The line keeps the same gap at both ends as its left offset.
    RulerLine->resize(std::max(0, contentsRect().width() - 2 * margin), RulerLine->height());
    placeMarkers(m_indents);
}

bool EditRuler::eventFilter(QObject* watched, QEvent* event)
{
    auto* marker = qobject_cast<QLabel*>(watched);
    if (!marker || (marker != FirstInd && marker != LeftInd && marker != RightInd))
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Other buttons are not consumed and start no drag.
        if (me->button() != Qt::LeftButton)
            return false;
        RulerItemMouseDown(marker, static_cast<int>(me->position().x()));
        return true;
    }
    case QEvent::MouseMove:
        // Moves are consumed even when no drag is running.
        RulerItemMouseMove(marker, static_cast<int>(static_cast<QMouseEvent*>(event)->position().x()));
        return true;
    case QEvent::MouseButtonRelease:
        // A release not preceded by a left press emits nothing.
        if (!m_dragging)
            return false;
        if (marker == FirstInd)
            FirstIndMouseUp();
        else if (marker == LeftInd)
            LeftIndMouseUp();
        else
            RightIndMouseUp();
        return true;
    default:
        return false;
    }
}

void EditRuler::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    RulerResize();
}

void EditRuler::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // A tick every eighth of an inch from the text margin, longer at the
    // half inch, longest at the inch (96 pixels to the inch).
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int base = height() - 3;
    // Twelve pixels is an eighth of an inch, so every eighth tick falls on an inch and every
    // fourth on a half inch.
    for (int x = 0, i = 0; ruler::kTextMargin + x < width(); x += 12, ++i) {
        const int len = i % 8 == 0 ? 6 : (i % 4 == 0 ? 4 : 2);
        p.drawLine(ruler::kTextMargin + x, base - len, ruler::kTextMargin + x, base);
    }
}

} // namespace qm

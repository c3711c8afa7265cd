#pragma once
// The ruler of the rich-text editor: tick marks, a line, and three markers
// the user drags to set the paragraph's first-line, left and right indents.
#include <QFrame>

class QLabel;
class QTextBlockFormat;

namespace qm {

// A paragraph's indents as the ruler shows them, in points: `first` is the
// first line's indent from the text margin, `left` the other lines' indent
// from the first line's, `right` the indent from the right margin.
struct RulerIndents {
    int first = 0;
    int left = 0;
    int right = 0;
    bool operator==(const RulerIndents&) const = default;
};

// Ruler arithmetic in pixels (4/3 turns points into pixels; every division
// cuts toward zero). The text starts 6 pixels in from the ruler's edge.
namespace ruler {
int firstMarkerLeft(int firstIndent);
int leftMarkerLeft(int leftIndent, int firstIndent);
int rightMarkerLeft(int rulerWidth, int rightIndent);
int firstIndentAt(int markerLeft, int halfWidth);
int leftIndentAt(int markerLeft, int halfWidth, int firstIndent);
int rightIndentAt(int rulerWidth, int markerLeft, int halfWidth);

// A paragraph format's indents and back (the format measures in pixels:
// left margin for every line, text indent for the first line's extra).
RulerIndents indentsOf(const QTextBlockFormat& format);
void setFirstAndLeft(QTextBlockFormat& format, int firstIndent, int leftIndent);
void setRight(QTextBlockFormat& format, int rightIndent);
} // namespace ruler

class EditRuler : public QFrame {
    Q_OBJECT
public:
    explicit EditRuler(QWidget* parent = nullptr);

    QLabel* FirstInd;
    QLabel* LeftInd;
    QLabel* RightInd;
    QFrame* RulerLine;

    // Puts the markers where the indents are; a drag in progress is left alone.
    void placeMarkers(const RulerIndents& indents);
    const RulerIndents& indents() const { return m_indents; }
    bool dragging() const { return m_dragging; }

    // Mouse on a marker; x is in the marker's own coordinates.
    void RulerItemMouseDown(QLabel* marker, int x);
    void RulerItemMouseMove(QLabel* marker, int x);
    void FirstIndMouseUp();
    void LeftIndMouseUp();
    void RightIndMouseUp();
    void RulerResize();

signals:
    // A marker was dropped: the indents it sets.
    void firstAndLeftDropped(int firstIndent, int leftIndent);
    void rightDropped(int rightIndent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RulerIndents m_indents;
    int m_halfWidth = 0;
    bool m_dragging = false;
};

} // namespace qm

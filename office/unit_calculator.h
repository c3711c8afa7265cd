#pragma once
// The parts the length and area calculators share: an edit that keeps the
// full value it holds and shows it with five decimals, and a dialog of such
// edits in which leaving one converts it into all the others.
#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <vector>

class QPushButton;

namespace qm {

// A number edit shown as ",0.00000". The value set by the calculator is kept
// whole: leaving the edit without typing in it converts from that value, not
// from the rounded text (otherwise 1 inch would come back as 0.99999 after a
// pass through the miles field).
class TCalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCalcEdit(QWidget* parent = nullptr);
    void setValue(double v);
    // The typed value when the text was changed since the last setValue,
    // else the kept one; a text that is no number counts as 0.
    double value() const;
    // What leaving the edit does (the focus-out event calls it).
    void leave();
    static QString format(double v);

signals:
    void exited();

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    double m_value = 0;
    QString m_shown;
};

class TDlg_UnitCalculator : public QDialog {
    Q_OBJECT
public:
    using Convert = std::function<std::vector<double>(std::vector<double> values, int edited)>;
    struct Unit {
        const char* objectName;
        const char* caption;
        bool squared = false; // a raised "2" beside the caption
    };
    TDlg_UnitCalculator(const QString& objectName, const QString& caption, const std::vector<Unit>& units,
                        Convert convert, QWidget* parent = nullptr);
    ~TDlg_UnitCalculator() override;

    TCalcEdit* edit(int unit) const { return m_edits[static_cast<size_t>(unit)]; }
    QPushButton* CalculateBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

private:
    void recalculate(int edited);

    std::vector<TCalcEdit*> m_edits;
    Convert m_convert;
};

} // namespace qm

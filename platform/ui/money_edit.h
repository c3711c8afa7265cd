#pragma once
// A money field: shows its amount with a dollar sign, thousands separators
// and two decimals ("$1,234.50", "-$50.00"); while it has the focus the user
// types a plain number ("1234.5", "-50"), and a dollar sign or separators
// typed or pasted are accepted too. An empty field is zero.
#include <QLineEdit>

#include <optional>

namespace qm::ui {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // The amount as entered (not rounded, also after the field has shown it
    // in the money form); 0 when the field is empty or holds no number.
    double value() const;
    // Whether the text holds a number (an empty field counts as zero).
    bool hasValidValue() const;
    // Shows `amount` in the money form.
    void setValue(double amount);
    // The amount as the field shows it when it is not being typed in ("$1,234.50").
    QString displayedAmount() const;

    // The number in a text as the field reads it; nothing when it holds none.
    static std::optional<double> parse(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFormatted();

    // The amount typed before the field showed it in the money form, and that form.
    std::optional<double> m_exact;
    QString m_shownAs;
};

} // namespace qm::ui

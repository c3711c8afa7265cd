#pragma once
// The date field of every window. It takes a date typed whole, with its
// separators, in the order of the short date format ("31/01/2026", "31/1/26",
// "31012026"; a day and month alone take this year); Tab leaves it for the
// next control (never for the next part of the date); an empty field's
// calendar opens at today; a date that is not one, or a year outside
// kFirstYear..kLastYear, is refused with a message when the field is left and
// the field keeps its previous date.
#include <QDateEdit>

namespace qm::ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    // The date of an empty field (the old system's zero date).
    static const QDate kNoDate;
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2099;

    explicit DateEdit(QWidget* parent = nullptr);
    DateEdit(const QDate& date, QWidget* parent = nullptr);

    // May be left empty: shows blank and holds its minimum date (kNoDate)
    // while empty. A field with a special value text is one too.
    void setOptional(bool optional);
    bool isOptional() const { return !specialValueText().isEmpty(); }
    bool isEmpty() const { return isOptional() && date() == minimumDate(); }
    void clear() override;

    // What a typed text means: a null date when it is not a whole date.
    QDate parse(const QString& typed) const;
    static QString notADateText(const QString& typed);
    static QString yearOutOfRangeText(const QString& typed);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    bool blank(const QString& text) const;
    // The typed text when the field is left: false (after the message) when it is refused.
    bool acceptTyped();
    bool m_checking = false;
};

} // namespace qm::ui

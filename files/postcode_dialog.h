#pragma once
// TDlg_Postcode: the pick list of postcode candidates that the postcode
// lookup shows when several POSTCODE rows match what was typed.
//
// Each line of the list keeps the POSTCODE row behind it, so the choice comes
// back exactly as stored (a postcode longer than the column of the line, a
// state of several words), never re-read from the display text.
#include <QDialog>
#include <QString>

#include <vector>

class QListWidget;
class QPushButton;

namespace qm {

// One candidate: the columns of a POSTCODE row, trimmed.
struct PostcodeRow {
    QString postcode;
    QString suburb;
    QString state;
    bool operator==(const PostcodeRow&) const = default;
};

class TDlg_Postcode : public QDialog {
    Q_OBJECT
public:
    // Result of the "New" button: neither a choice nor a cancellation.
    static constexpr int New = 2;

    explicit TDlg_Postcode(QWidget* parent = nullptr);

    // The display line of a candidate: postcode "%-12.12s", two blanks,
    // suburb "%-25.25s", two blanks, state.
    static QString candidateLine(const PostcodeRow& row);

    // Adds a line to ListBox1 with its row behind it.
    void addCandidate(const PostcodeRow& row);
    int candidateCount() const { return static_cast<int>(m_rows.size()); }
    // The row chosen by OK or a double-click (empty before).
    const PostcodeRow& chosen() const { return m_chosen; }

    // OK and a double-click on a line: with no line selected the dialog
    // closes with Rejected; otherwise transaction::PostcodeResult becomes the
    // chosen row's postcode, suburb and state (in that order) and the dialog
    // closes with Accepted.
    void ListBox1DblClick();
    void HelpBtnClick();

    QListWidget* ListBox1 = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_New = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QPushButton* Button1 = nullptr; // Help

private:
    std::vector<PostcodeRow> m_rows;
    PostcodeRow m_chosen;
};

} // namespace qm

/*
 * Links a line edit to a data set field in both directions. The user's typing calls search(),
 * which locates the data set, and the data set's own moves, reloads, state changes and edits of
 * the current row call showField(), which copies the field into the edit. m_locating and the focus
 * check in showField keep the two paths from overwriting the user's text while they type.
 */
#include "platform/ui/search_edit.h"

namespace qm::ui {

TCustomSearchEdit::TCustomSearchEdit(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Only the user's typing searches; texts set by the link do not.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { search(text); });
}

TCustomSearchEdit::~TCustomSearchEdit()
{
    // Each link to the data set is cut so that a data set that outlives the edit sends nothing to
    // it.
    for (const auto& c : std::as_const(m_links))
        disconnect(c);
}

void TCustomSearchEdit::setDataSource(db::DataSet* dataSet)
{
    // The links to any earlier data set are cut first; otherwise its signals would still rewrite
    // this edit.
    for (const auto& c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_ds = dataSet;
    if (m_ds) {
        using db::DataSet;
        m_links << connect(m_ds, &DataSet::currentChanged, this, &TCustomSearchEdit::showField);
        m_links << connect(m_ds, &DataSet::reloaded, this, &TCustomSearchEdit::showField);
        m_links << connect(m_ds, &DataSet::stateChanged, this, &TCustomSearchEdit::showField);
        // A change to any other row leaves the shown text alone.
        m_links << connect(m_ds, &DataSet::dataChanged, this, [this](int row) {
            if (m_ds && row == m_ds->currentRow())
                showField();
        });
    }
    showField();
}

void TCustomSearchEdit::setDataField(const QString& field)
{
    m_field = field;
    showField();
}

bool TCustomSearchEdit::search(const QString& text)
{
    if (!m_ds || m_field.isEmpty() || text.isEmpty() || !m_ds->isOpen() || !m_ds->hasField(m_field))
        return false;
    // Locating moves the current row, and its signals come back to showField while this flag is
    // set; showField then leaves the typed text as it is.
    m_locating = true;
    bool found = false;
    try {
        found = m_ds->locate(m_field, text, m_options);
    } catch (const db::DbError&) {
        found = false; // a pending edit that cannot be posted: the set stays
    }
    m_locating = false;
    return found;
}

void TCustomSearchEdit::showField()
{
    // While the user types here, the text is theirs.
    if (m_locating || hasFocus())
        return;
    if (!m_ds || m_field.isEmpty() || !m_ds->isOpen() || m_ds->currentRow() < 0 || !m_ds->hasField(m_field)) {
        clear();
        return;
    }
    setText(m_ds->asString(m_field));
    // Selected, so that the next keystroke replaces the whole shown value.
    selectAll();
}

TSearchEdit::TSearchEdit(QWidget* parent) : TCustomSearchEdit(parent)
{
    setSearchOptions(db::DataSet::CaseInsensitive | db::DataSet::PartialKey);
}

} // namespace qm::ui

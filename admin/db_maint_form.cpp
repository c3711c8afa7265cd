/*
 * Builds a three-tab maintenance window in which each tab is a Page. A Page holds a data-module
 * data set and a lookup box listing that set's rows by index. It also holds line edits bound to
 * its columns through ui::DataBinding, and five command buttons. The Add, Edit, Save, Delete and
 * Cancel buttons call trust:: helpers on the page's data set and act on the Decision each one
 * returns. setEditing switches the widgets between browse and edit mode. After a save, delete or
 * cancel, reloadAll refreshes the other idle pages and refills their lists. m_filling and
 * Page::editing stop the box's index signal from moving the data set while a list is refilled or a
 * row is edited. The postcode tab also runs a file import that updates count labels as it goes.
 */
#include "admin/db_maint_form.h"

#include "core/data_module.h"
#include "engine/lookup_rows.h"
#include "engine/postcode_import.h"
#include "platform/db/control_lock.h"
#include "platform/seams/prompter.h"
#include "platform/ui/data_binding.h"
#include "platform/ui/help/html_help_api.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

// Help topics passed to ShowHelpTopic; the document-type and file-type pages share the first one.
const QString kDocHelp = QStringLiteral("Quillmar.chm::/DocRegister.htm");
const QString kPostcodeHelp = QStringLiteral("Quillmar.chm::/chap03_1_8.htm");

// With tabStop false the button takes ClickFocus, so Tab and Return skip it.
QPushButton* button(const QString& caption, const char* name, bool tabStop = true)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    if (!tabStop)
        b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel* label(const QString& caption, const char* name)
{
    auto* l = new QLabel(caption);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A lookup box: one entry per row of its data set, its empty text shown on
// yellow while nothing is chosen.
QComboBox* lookupBox(const char* name, const QString& emptyText)
{
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->setPlaceholderText(emptyText);
    c->setMaxVisibleItems(8);
    // An index of -1 (nothing chosen) paints the box yellow, and any choice clears the sheet.
    // paint is also called once at once, because the starting index emits no signal.
    const auto paint = [c](int index) {
        c->setStyleSheet(index < 0 ? QStringLiteral("QComboBox { background-color: yellow; }") : QString());
    };
    QObject::connect(c, &QComboBox::currentIndexChanged, c, paint);
    paint(c->currentIndex());
    return c;
}

// The form's own mapping of a Decision. Done is silent, Refused warns only when there is text,
// Failed shows an error, and Ask returns false without a prompt.
bool showDecision(const Decision& d)
{
    switch (d.kind) {
    case Decision::Kind::Done:
        return true;
    case Decision::Kind::Refused:
        if (!d.text.isEmpty())
            Prompter::instance().warning(d.text);
        return false;
    case Decision::Kind::Failed:
        Prompter::instance().error(d.text);
        return false;
    case Decision::Kind::Ask:
        return false;
    }
    return false;
}

} // namespace

Tfrm_DBMaint::Tfrm_DBMaint(QWidget* owner) : QWidget(owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("frm_DBMaint"));
    setWindowTitle(QStringLiteral("Database Maintenance"));
    // Closing through any Exit button deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(479, 398);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
    ts_DocumentTypes = new QWidget;
    ts_DocumentTypes->setObjectName(QStringLiteral("ts_DocumentTypes"));
    ts_Postcodes = new QWidget;
    ts_Postcodes->setObjectName(QStringLiteral("ts_Postcodes"));
    ts_FileTypes = new QWidget;
    ts_FileTypes->setObjectName(QStringLiteral("ts_FileTypes"));
    PageControl1->addTab(ts_DocumentTypes, QStringLiteral("Document Types"));
    PageControl1->addTab(ts_Postcodes, QStringLiteral("Postcodes"));
    PageControl1->addTab(ts_FileTypes, QStringLiteral("File Types"));
    (new QVBoxLayout(this))->addWidget(PageControl1);

    // Document types.
    dbcbo_Document =
        lookupBox("dbcbo_Document", QStringLiteral("(Select Document to Edit or Click on Add button to create new)"));
    dbed_DocDescription = lineEdit("dbed_DocDescription");
    simplePage(ts_DocumentTypes, QStringLiteral("Document"), dbcbo_Document, QStringLiteral("Document Name"),
               dbed_DocDescription,
               commandRow(m_docs, "btn_Doc", {&btn_DocAdd, &btn_DocEdit, &btn_DocSave, &btn_DocDelete, &btn_DocCancel,
                                   &btn_DocExit, &btn_DocHelp}));
    // The page's button members were filled by commandRow during the call above, so the Page is
    // complete once its data set, lookup and edits are set here.
    m_docs.ds = dm->tbl_DocType;
    m_docs.lookup = dbcbo_Document;
    m_docs.edits = {dbed_DocDescription};

    // Postcodes.
    dbcbo_Postcode = lookupBox("dbcbo_Postcode", QStringLiteral("(Select Suburb and Postcode)"));
    lbl_PostcodeSelect = label(QStringLiteral("Postcode"), "lbl_PostcodeSelect");
    lbl_Postcode = label(QStringLiteral("Postcode"), "lbl_Postcode");
    lbl_Suburb = label(QStringLiteral("Suburb"), "lbl_Suburb");
    lbl_State = label(QStringLiteral("State"), "lbl_State");
    dbedPostcode = lineEdit("dbedPostcode");
    dbedSuburb = lineEdit("dbedSuburb");
    dbedState = lineEdit("dbedState");
    dbedCountry = lineEdit("dbedCountry");
    lbl_APU = label(QStringLiteral("Automatic Postcode Update"), "lbl_APU");
    QFont bold = lbl_APU->font();
    bold.setBold(true);
    lbl_APU->setFont(bold);
    ed_PostcodeFile = lineEdit("ed_PostcodeFile");
    LMDFile = button(QStringLiteral("..."), "LMDFile");
    btn_BeginPostcodeUpdate = button(QStringLiteral("Begin Postcode Update"), "btn_BeginPostcodeUpdate");
    lblPostCount = label({}, "lblPostCount");
    lblPostUpdate = label({}, "lblPostUpdate");
    lblPostNew = label({}, "lblPostNew");
    {
        auto* form = new QFormLayout;
        form->addRow(lbl_PostcodeSelect, dbcbo_Postcode);
        form->addRow(lbl_Postcode, dbedPostcode);
        form->addRow(lbl_Suburb, dbedSuburb);
        form->addRow(lbl_State, dbedState);
        form->addRow(QStringLiteral("Country"), dbedCountry);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        auto* fileRow = new QHBoxLayout;
        fileRow->addWidget(ed_PostcodeFile);
        fileRow->addWidget(LMDFile);
        QHBoxLayout* buttons =
            commandRow(m_postcodes, "btnPCodes", {&btnPCodesAdd, &btnPCodesEdit, &btnPCodesSave, &btnPCodesDelete,
                                     &btnPCodesCancel, &btnPCodesExit, &btnPCodesHelp});
        auto* layout = new QVBoxLayout(ts_Postcodes);
        layout->addLayout(form);
        layout->addWidget(divider);
        layout->addWidget(lbl_APU);
        layout->addWidget(new QLabel(QStringLiteral("Select file to import")));
        layout->addLayout(fileRow);
        layout->addWidget(btn_BeginPostcodeUpdate);
        layout->addWidget(lblPostCount);
        layout->addWidget(lblPostUpdate);
        layout->addWidget(lblPostNew);
        layout->addStretch();
        layout->addLayout(buttons);
    }
    m_postcodes.ds = dm->qry_Postcode;
    m_postcodes.lookup = dbcbo_Postcode;
    m_postcodes.edits = {dbedPostcode, dbedSuburb, dbedState, dbedCountry};

    // File types.
    dbcbo_FileType =
        lookupBox("dbcbo_FileType", QStringLiteral("(Select File Type to Edit or Click on Add button to create new)"));
    dbed_TypeDescription = lineEdit("dbed_TypeDescription");
    simplePage(ts_FileTypes, QStringLiteral("File Type"), dbcbo_FileType, QStringLiteral("Type Description"),
               dbed_TypeDescription,
               commandRow(m_fileTypes, "btn_FileType", {&btn_FileTypeAdd, &btn_FileTypeEdit, &btn_FileTypeSave, &btn_FileTypeDelete,
                                        &btn_FileTypeCancel, &btn_FileTypeExit, &btn_FileTypeHelp}));
    m_fileTypes.ds = dm->qry_FileType;
    m_fileTypes.lookup = dbcbo_FileType;
    m_fileTypes.edits = {dbed_TypeDescription};

    // Opening: the lists are read afresh; the postcode page lists the whole
    // table whatever statement the postcode lookup left in its query.
    PageControl1->setCurrentWidget(ts_DocumentTypes);
    // Close and open make sure the lists show rows read fresh on each opening.
    dm->tbl_DocType->close();
    dm->tbl_DocType->open();
    dm->qry_FileType->close();
    dm->qry_FileType->open();
    showPostcodeTable();

    // Names are paired with page->edits by position, so the i-th name is bound to the i-th edit.
    // Each list must match its page's edits in length and order.
    const std::pair<Page*, QStringList> bound[] = {
        {&m_docs, {QStringLiteral("DOCUMENT")}},
        {&m_postcodes,
         {QStringLiteral("POSTCODE"), QStringLiteral("SUBURB"), QStringLiteral("STATE"), QStringLiteral("COUNTRY")}},
        {&m_fileTypes, {QStringLiteral("FILETYPE")}},
    };
    for (const auto& [page, fields] : bound) {
        page->binding = new ui::DataBinding(page->ds, this);
        for (int i = 0; i < fields.size(); ++i)
            page->binding->bind(page->edits.at(i), fields.at(i));
        Page* p = page;
        // The box index equals the data set row, because fillLookup adds one item per row in
        // order. Index 2 moves to row 2. The handler ignores changes during a refill, while
        // editing and for -1, and shows any move error.
        connect(p->lookup, &QComboBox::currentIndexChanged, this, [this, p](int index) {
            if (m_filling || p->editing || index < 0)
                return;
            try {
                p->ds->moveTo(index);
            } catch (const std::exception& e) {
                Prompter::instance().error(db::errorText(e));
            }
        });
        connect(p->add, &QPushButton::clicked, this, [this, p] { add(*p); });
        connect(p->edit, &QPushButton::clicked, this, [this, p] { edit(*p); });
        connect(p->save, &QPushButton::clicked, this, [this, p] { save(*p); });
        connect(p->del, &QPushButton::clicked, this, [this, p] { remove(*p); });
        connect(p->cancel, &QPushButton::clicked, this, [this, p] { cancel(*p); });
        fillLookup(*p);
        setEditing(*p, false);
    }
    for (QPushButton* b : {btn_DocExit, btn_FileTypeExit, btnPCodesExit})
        connect(b, &QPushButton::clicked, this, &QWidget::close);
    for (QPushButton* b : {btn_DocHelp, btn_FileTypeHelp})
        connect(b, &QPushButton::clicked, this, [] { ShowHelpTopic(kDocHelp); });
    connect(btnPCodesHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kPostcodeHelp); });
    connect(LMDFile, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog returns an empty path, which keeps the earlier file name.
        const QString path = Prompter::instance().openFileName(QString(), QString(), QString());
        if (!path.isEmpty())
            ed_PostcodeFile->setText(path);
    });
    connect(btn_BeginPostcodeUpdate, &QPushButton::clicked, this, &Tfrm_DBMaint::btn_BeginPostcodeUpdateClick);
    // Only a page the user chooses takes the office's address captions.
    connect(PageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // tabBarClicked arrives before the tab bar switches pages. Setting the index first lets
        // PageControl1Change see the tab that was clicked.
        PageControl1->setCurrentIndex(index);
        PageControl1Change();
    });
}

Tfrm_DBMaint::~Tfrm_DBMaint() = default;

// kCaptions follows the order of the buttons array, and the first five become the page's commands.
// The prefix "btnPCodes" with "Save" names the button "btnPCodesSave".
QHBoxLayout* Tfrm_DBMaint::commandRow(Page& page, const char* prefix, const std::array<QPushButton**, 7>& buttons)
{
    static const char* const kCaptions[] = {"Add", "Edit", "Save", "Delete", "Cancel", "Exit", "Help"};
    auto* row = new QHBoxLayout;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const QByteArray name = QByteArray(prefix) + kCaptions[i];
        *buttons[i] = button(QLatin1String(kCaptions[i]), name.constData(), i < 5); // Exit and Help: no tab stops
        row->addWidget(*buttons[i]);
    }
    page.add = *buttons[0];
    page.edit = *buttons[1];
    page.save = *buttons[2];
    page.del = *buttons[3];
    page.cancel = *buttons[4];
    return row;
}

// The lookup and edit rows sit on top, with the command row pushed to the bottom by the stretch.
void Tfrm_DBMaint::simplePage(QWidget* tab, const QString& lookupCaption, QComboBox* lookup,
                              const QString& editCaption, QLineEdit* edit, QHBoxLayout* commands)
{
    auto* form = new QFormLayout;
    form->addRow(lookupCaption, lookup);
    form->addRow(editCaption, edit);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(commands);
}

void Tfrm_DBMaint::selectPage(const QString& name)
{
    // findChild searches descendants by object name; an unknown name leaves the current page as it
    // is.
    if (auto* page = PageControl1->findChild<QWidget*>(name))
        PageControl1->setCurrentWidget(page);
}

void Tfrm_DBMaint::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter move focus the way Tab does, and Shift moves backwards. The event is
    // accepted so no button handles it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tfrm_DBMaint::setEditing(Page& page, bool on)
{
    // While editing, the edits are enabled and the lookup, Add, Edit and Delete are disabled, so
    // the row can't change under an open edit. Cancel is enabled only then.
    page.editing = on;
    for (QLineEdit* e : page.edits)
        e->setEnabled(on);
    page.add->setEnabled(!on);
    page.edit->setEnabled(!on);
    page.del->setEnabled(!on);
    page.save->setEnabled(true);
    page.cancel->setEnabled(on);
    page.lookup->setEnabled(!on);
}

void Tfrm_DBMaint::fillLookup(Page& page)
{
    // clear and addItem emit currentIndexChanged; m_filling makes the lookup handler ignore those.
    m_filling = true;
    page.lookup->clear();
    db::DataSet& ds = *page.ds;
    if (ds.isOpen()) {
        // The page is told apart by address; only the postcode page shows three columns.
        const bool postcodes = &page == &m_postcodes;
        for (int r = 0; r < ds.recordCount(); ++r) {
            if (postcodes) {
                // Suburb and state, as the list shows them, and the postcode,
                // which tells apart a suburb that lies in two postcodes.
                page.lookup->addItem(QStringLiteral("%1  %2  %3")
                                         .arg(ds.valueAt(r, QStringLiteral("SUBURB")).toString(),
                                              ds.valueAt(r, QStringLiteral("STATE")).toString(),
                                              ds.valueAt(r, QStringLiteral("POSTCODE")).toString()));
            } else {
                // Other pages list the data set's first column.
                page.lookup->addItem(ds.valueAt(r, 0).toString());
            }
        }
    }
    // Nothing is chosen after a refill, so the box shows its yellow placeholder.
    page.lookup->setCurrentIndex(-1);
    m_filling = false;
}

// The page passed in is not refreshed, though its list is refilled when it isn't editing. A page
// in edit mode keeps both its rows and its list. A failed refresh falls back to close and open,
// and an error from open is not caught here.
void Tfrm_DBMaint::reloadAll(const Page* except)
{
    // A commit ends the transaction the other pages' rows were read in.
    for (Page* p : {&m_docs, &m_postcodes, &m_fileTypes}) {
        if (p != except && !p->editing) {
            try {
                p->ds->refresh();
            } catch (const std::exception&) {
                p->ds->close();
                p->ds->open();
            }
        }
        if (!p->editing)
            fillLookup(*p);
    }
}

void Tfrm_DBMaint::add(Page& page)
{
    try {
        trust::appendLookupRow(*page.ds);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    setEditing(page, true);
    page.edits.front()->setFocus();
}

// Only the file-type page has no "select" message: with no choice it uses the data set's current
// row. Documents and postcodes pass the box index as it is, -1 included.
void Tfrm_DBMaint::edit(Page& page)
{
    QString select, busy;
    int row = page.lookup->currentIndex();
    if (&page == &m_docs) {
        select = kSelectDocumentType;
        busy = kDocumentTypeBusy;
    } else if (&page == &m_postcodes) {
        select = kSelectPostcode;
        busy = kPostcodeBusy;
    } else {
        busy = kFileTypeBusy; // edits the current row without asking for a choice
        if (row < 0)
            row = page.ds->currentRow();
    }
    const Decision d = trust::editLookupRow(*page.ds, row, select, busy);
    // A Refused decision is shown as a warning and a Failed one as information; either way the
    // page stays in browse mode.
    if (d.kind == Decision::Kind::Refused) {
        Prompter::instance().warning(d.text);
        return;
    }
    if (d.kind == Decision::Kind::Failed) {
        Prompter::instance().information(d.text);
        return;
    }
    setEditing(page, true);
    page.edits.front()->setFocus();
}

void Tfrm_DBMaint::save(Page& page)
{
    // Each required column pairs with the message shown when it is missing. File types have none.
    QList<trust::RequiredColumn> required;
    if (&page == &m_docs)
        required = {{QStringLiteral("DOCUMENT"), kEnterDocumentName}};
    else if (&page == &m_postcodes)
        required = {{QStringLiteral("POSTCODE"), kEnterPostcode}, {QStringLiteral("SUBURB"), kEnterSuburb}};
    const Decision d = trust::saveLookupRow(*page.ds, required);
    // A refused save keeps the page in edit mode with the user's entries so they can be corrected.
    // Any other outcome leaves edit mode and reloads.
    if (d.kind == Decision::Kind::Refused) {
        showDecision(d);
        return;
    }
    showDecision(d);
    setEditing(page, false);
    reloadAll(&page);
    // The postcode page leaves focus where it is; the other pages return it to their lookup.
    if (&page != &m_postcodes)
        page.lookup->setFocus();
}

void Tfrm_DBMaint::remove(Page& page)
{
    int row = page.lookup->currentIndex();
    QString select;
    if (&page == &m_docs) {
        select = kSelectDocumentType;
        // Documents ask for confirmation only when a row is chosen. With -1 the helper gets the
        // row and the select message. Postcodes are not asked here.
        if (row >= 0 && !Prompter::instance().confirm(
                            QStringLiteral("Delete document ") +
                            page.ds->valueAt(row, QStringLiteral("DOCUMENT")).toString() +
                            QStringLiteral("! are you sure ?")))
            return;
    } else if (&page == &m_postcodes) {
        select = kSelectPostcode;
    } else {
        // File types fall back to the current row; with none at all, nothing is deleted or
        // reloaded.
        if (row < 0)
            row = page.ds->currentRow();
        if (row < 0)
            return;
        if (!Prompter::instance().confirm(QStringLiteral("Delete file type ") +
                                          page.ds->valueAt(row, QStringLiteral("FILETYPE")).toString() +
                                          QStringLiteral("! are you sure ?")))
            return;
    }
    // The pages are reloaded whatever the decision was.
    showDecision(trust::deleteLookupRow(*page.ds, row, select));
    reloadAll(&page);
}

void Tfrm_DBMaint::cancel(Page& page)
{
    // An error is shown, but the page still leaves edit mode and reloads.
    try {
        trust::cancelLookupRow(*page.ds);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
    setEditing(page, false);
    reloadAll(&page);
    if (&page != &m_postcodes)
        page.lookup->setFocus();
}

void Tfrm_DBMaint::PageControl1Change()
{
    if (PageControl1->currentWidget() != ts_Postcodes)
        return;
    try {
        // Captions come from the CONTROL row read in the default transaction. With POSTCODENAME
        // "Postcode", the button reads "Begin Postcode Update".
        const QVariantMap control = db::readControlRow(*dm->defaultTx);
        const QString postcode = control.value(QStringLiteral("POSTCODENAME")).toString();
        lbl_Postcode->setText(postcode);
        lbl_PostcodeSelect->setText(postcode);
        lbl_Suburb->setText(control.value(QStringLiteral("SUBURBNAME")).toString());
        lbl_State->setText(control.value(QStringLiteral("STATENAME")).toString());
        btn_BeginPostcodeUpdate->setText(QStringLiteral("Begin ") + postcode + QStringLiteral(" Update"));
        lbl_APU->setText(QStringLiteral("Automatic ") + postcode + QStringLiteral(" Update"));
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_DBMaint::showPostcodeTable()
{
    db::DataSet& q = *dm->qry_Postcode;
    // The query is closed first so that openTableQuery can replace its statement with the
    // whole-table one.
    q.close();
    trust::openTableQuery(q, trust::postcodeTableQuery());
}

void Tfrm_DBMaint::btn_BeginPostcodeUpdateClick()
{
    Prompter& prompter = Prompter::instance();
    // An empty or whitespace-only path is refused before the confirmation.
    if (ed_PostcodeFile->text().trimmed().isEmpty()) {
        prompter.warning(kSelectPostcodeFile);
        return;
    }
    if (!prompter.confirm(kAboutToUpdatePostcodes))
        return;
    // The button is disabled during the import, because processEvents in the progress callback
    // could otherwise start a second run.
    btn_BeginPostcodeUpdate->setEnabled(false);
    const auto progress = [this](const trust::PostcodeImportCounts& counts) {
        // postcodeLabelRefresh gives an optional text per label, and only the labels with text are
        // set. processEvents then repaints each one during the long import.
        const trust::PostcodeLabelRefresh refresh = trust::postcodeLabelRefresh(counts);
        for (const auto& [text, target] : {std::pair{refresh.records, lblPostCount},
                                           std::pair{refresh.updated, lblPostUpdate},
                                           std::pair{refresh.added, lblPostNew}}) {
            if (text) {
                target->setText(*text);
                QCoreApplication::processEvents();
            }
        }
    };
    const trust::PostcodeImportResult result =
        trust::importPostcodes(dm->dbQuillMar, ed_PostcodeFile->text(), progress);
    btn_BeginPostcodeUpdate->setEnabled(true);
    // The postcode list is reloaded only when that page isn't editing, so an open edit keeps its
    // row.
    if (!m_postcodes.editing) {
        try {
            showPostcodeTable();
        } catch (const std::exception& e) {
            prompter.error(db::errorText(e));
        }
        fillLookup(m_postcodes);
    }
    // A failure that isn't a file error shows the error and leaves the labels at their last
    // progress text. A file error shows its message, then the final counts and the done message
    // still follow.
    if (result.outcome.kind == Decision::Kind::Failed && !result.fileError) {
        prompter.error(result.outcome.text);
        return;
    }
    if (result.fileError)
        prompter.showMessage(result.outcome.text);
    lblPostCount->setText(trust::postcodeRecordLabel(result.counts.records));
    lblPostUpdate->setText(trust::postcodeUpdatedLabel(result.counts.updated));
    lblPostNew->setText(trust::postcodeNewLabel(result.counts.added));
    prompter.showMessage(trust::kPostcodeImportDone);
}

} // namespace qm

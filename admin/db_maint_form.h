#pragma once
// "Database Maintenance": the office's lookup lists (document types,
// postcodes, file types), each page with its own edit cycle, and the
// postcode import. A page's lookup box lists the rows of the page's data set
// one entry per row, so choosing an entry chooses that very row, also when
// two rows hold the same name or suburb.
#include <QWidget>

#include <array>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qm::db {
class DataSet;
}
namespace qm::ui {
class DataBinding;
}

namespace qm {

inline const QString kSelectDocumentType = QStringLiteral("Please make a valid Document Type selection");
inline const QString kSelectPostcode = QStringLiteral("Please make a valid Suburb and Postcode selection");
inline const QString kDocumentTypeBusy =
    QStringLiteral("This Document Type is being modified by another user, please try again later");
inline const QString kPostcodeBusy =
    QStringLiteral("This Postcode is being modified by another user, please try again later");
inline const QString kFileTypeBusy =
    QStringLiteral("This File Type is being modified by another user, please try again later");
inline const QString kEnterDocumentName = QStringLiteral("Please enter a valid Document name");
inline const QString kEnterPostcode = QStringLiteral("Please enter a valid Postcode");
inline const QString kEnterSuburb = QStringLiteral("Please enter a valid Suburb");
inline const QString kSelectPostcodeFile = QStringLiteral("Please select a Postcode update file!");
inline const QString kAboutToUpdatePostcodes = QStringLiteral("About to update Postcodes, Continue ? ");

class Tfrm_DBMaint : public QWidget {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected.
    explicit Tfrm_DBMaint(QWidget* owner = nullptr);
    ~Tfrm_DBMaint() override;

    // Shows a page by name ("ts_Postcodes", ...) as the menu does: the
    // captions of the postcode page are left as they are.
    void selectPage(const QString& name);

    QTabWidget* PageControl1;
    QWidget* ts_DocumentTypes;
    QWidget* ts_Postcodes;
    QWidget* ts_FileTypes;

    QComboBox* dbcbo_Document;
    QLineEdit* dbed_DocDescription;
    QPushButton *btn_DocAdd, *btn_DocEdit, *btn_DocSave, *btn_DocDelete, *btn_DocCancel, *btn_DocExit, *btn_DocHelp;

    QComboBox* dbcbo_Postcode;
    QLabel *lbl_PostcodeSelect, *lbl_Postcode, *lbl_Suburb, *lbl_State;
    QLineEdit *dbedPostcode, *dbedSuburb, *dbedState, *dbedCountry;
    QPushButton *btnPCodesAdd, *btnPCodesEdit, *btnPCodesSave, *btnPCodesDelete, *btnPCodesCancel, *btnPCodesExit,
        *btnPCodesHelp;
    QLabel* lbl_APU;
    QLineEdit* ed_PostcodeFile;
    QPushButton* LMDFile;
    QPushButton* btn_BeginPostcodeUpdate;
    QLabel *lblPostCount, *lblPostUpdate, *lblPostNew;

    QComboBox* dbcbo_FileType;
    QLineEdit* dbed_TypeDescription;
    QPushButton *btn_FileTypeAdd, *btn_FileTypeEdit, *btn_FileTypeSave, *btn_FileTypeDelete, *btn_FileTypeCancel,
        *btn_FileTypeExit, *btn_FileTypeHelp;

    // Handlers.
    void PageControl1Change();
    void btn_BeginPostcodeUpdateClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page;
    // The seven commands of a page, made into the members given and named
    // `prefix` + caption ("btn_DocAdd"), in a row.
    QHBoxLayout* commandRow(Page& page, const char* prefix, const std::array<QPushButton**, 7>& buttons);
    static void simplePage(QWidget* tab, const QString& lookupCaption, QComboBox* lookup, const QString& editCaption,
                           QLineEdit* edit, QHBoxLayout* commands);
    void setEditing(Page& page, bool on);
    void fillLookup(Page& page);
    void reloadAll(const Page* except);
    void add(Page& page);
    void edit(Page& page);
    void save(Page& page);
    void remove(Page& page);
    void cancel(Page& page);
    void showPostcodeTable();

    struct Page {
        db::DataSet* ds = nullptr;
        QComboBox* lookup = nullptr;
        QList<QLineEdit*> edits;
        QPushButton *add = nullptr, *edit = nullptr, *save = nullptr, *del = nullptr, *cancel = nullptr;
        ui::DataBinding* binding = nullptr;
        bool editing = false;
    };
    Page m_docs, m_postcodes, m_fileTypes;
    bool m_filling = false;
};

} // namespace qm

/*
 * Builds the About dialog and fills every label once, in the constructor. The operating system
 * line comes from the kernel type and version, the memory figure from sysconf, and the build
 * version from programVersion. The version and user ID come from the CONTROL row, read in a short
 * read-only transaction when a connection is given. The two formatting functions are free
 * functions, so they can be checked on their own.
 */
#include "core/help_about_dialog.h"

#include "core/program_version.h"
#include "platform/db/control_lock.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

#include <unistd.h>

namespace qm {

namespace {

qint64 totalPhysicalKilobytes()
{
    // sysconf returns -1 on failure, so a non-positive value from either call gives 0.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // The product is taken in 64 bits. For example, 4,194,304 pages of 4096 bytes gives 16,777,216
    // KB.
    return pages > 0 && pageSize > 0 ? static_cast<qint64>(pages) * pageSize / 1024 : 0;
}

} // namespace

QString physicalMemoryText(qint64 kilobytes)
{
    // The locale is fixed to US English so the separators are commas whatever the system locale
    // is: 16777216 becomes "16,777,216 KB".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(kilobytes) + QStringLiteral(" KB");
}

QString operatingSystemText(const QString& name, const QString& kernelVersion)
{
    // Each part keeps only its leading digits, and a missing part reads as 0. For example, name
    // "Linux" with "5.15.0-91-generic" gives "Linux 5.15", and "6" alone gives "Linux 6.0".
    const QStringList parts = kernelVersion.split(QLatin1Char('.'));
    const auto number = [&](int i) {
        QString digits;
        for (const QChar c : parts.value(i)) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        return digits.toInt();
    };
    return QStringLiteral("%1 %2.%3").arg(name).arg(number(0)).arg(number(1));
}

TDlg_HelpAbout::TDlg_HelpAbout(db::ConnectionPtr conn, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_HelpAbout"));
    setWindowTitle(QStringLiteral("About Quillmar"));
    lbVerNum = new QLabel(this);
    lbVerNum->setObjectName(QStringLiteral("lbVerNum"));
    lbl_BVersion = new QLabel(this);
    lbl_BVersion->setObjectName(QStringLiteral("lbl_BVersion"));
    lbl_UserID = new QLabel(this);
    lbl_UserID->setObjectName(QStringLiteral("lbl_UserID"));
    PhysMem = new QLabel(this);
    PhysMem->setObjectName(QStringLiteral("PhysMem"));
    OS = new QLabel(this);
    OS->setObjectName(QStringLiteral("OS"));
    btn_Ok = new QPushButton(QStringLiteral("OK"), this);
    btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
    btn_Ok->setDefault(true);
    connect(btn_Ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Version:"), lbVerNum);
    form->addRow(QStringLiteral("Build Version:"), lbl_BVersion);
    form->addRow(QStringLiteral("User ID:"), lbl_UserID);
    form->addRow(QStringLiteral("Memory Available to Windows:"), PhysMem);
    v->addLayout(form);
    v->addWidget(OS);
    v->addWidget(btn_Ok, 0, Qt::AlignHCenter);

    // FormCreate
    const QString kernel = QSysInfo::kernelType();
    // Only the first letter of the kernel type is raised, so "linux" becomes "Linux"; an empty
    // type stays empty.
    OS->setText(operatingSystemText(kernel.isEmpty() ? kernel : kernel.left(1).toUpper() + kernel.mid(1),
                                    QSysInfo::kernelVersion()));
    PhysMem->setText(physicalMemoryText(totalPhysicalKilobytes()));
    lbl_BVersion->setText(programVersion());
    if (conn) {
        // The transaction is committed right after the row is read. A key missing from the row
        // leaves its label empty.
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        const QVariantMap control = db::readControlRow(tx);
        tx.commit();
        lbVerNum->setText(control.value(QStringLiteral("CURRENTEXEVERSION")).toString());
        lbl_UserID->setText(control.value(QStringLiteral("USERID")).toString());
    }
    // The dialog is sized before it is centred so that rect() reflects its final size. It is
    // centred on the primary screen's available area, and with no screen it stays where Qt puts
    // it.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace qm

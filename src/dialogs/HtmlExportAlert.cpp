// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/HtmlExportAlert.h"

#include "dialogs/SavePanel.h"
#include "dialogs/SavePanelAccessoryView.h"
#include "foundation/AtomicFile.h"
#include "foundation/RegularFile.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace kavio {

namespace {

// Tells the user how an HTML export ended and hands a written page to the browser. A page on disk
// enters through openInBrowser(); when the desktop can't open it, that logs the path and goes on
// to showUnopened(), whose Save As button leads to saveCopy(). That one asks for a target, reads
// the page into memory and writes it out again. show() stands apart from this path, for content
// that couldn't be written at all.
QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

// A page of the export is a few MiB at the most; more is no page of ours.
constexpr qint64 maxPageBytes = 256LL * 1024 * 1024;

void saveCopy(const QString& page)
{
    SavePanel panel;
    panel.savePanel()->setObjectName(QStringLiteral("HtmlPageSaver"));
    panel.savePanel()->setWindowTitle(text("HtmlExportSaveTitleKey"));
    panel.accessoryView()->checkBox()->hide();
    panel.setFormats({{QStringLiteral("html"), QStringLiteral("HTML")}});
    panel.savePanel()->selectFile(QStringLiteral("playlist.html"));
    QString target;
    // The handler fills a local by reference and the test below reads it right after run(). A
    // target left empty ends the copy without a message.
    panel.completionHandler = [&](const QString& chosen) { target = chosen; };
    panel.run();
    if (target.isEmpty())
        return;
    QString error;
    // The page is read completely before the target is touched, so a failed read, or a page over
    // 256 MiB, skips the write. Both steps report through the same `error`, which then holds the
    // reason for the log and the alert.
    const std::optional<QByteArray> bytes = RegularFile::read(page, maxPageBytes, error);
    if (bytes && AtomicFile::write(target, *bytes, error))
        return;
    static const Logger logger{"HtmlExportAlert"};
    logger.error("Can't save the playlist page to %@: %@", {target, error});
    QMessageBox failed(QMessageBox::Warning, QString(),
                       StringTable::format(StringTable::main, QStringLiteral("HtmlExportSaveFailedKey"), target, error),
                       QMessageBox::Ok);
    failed.setObjectName(QStringLiteral("HtmlPageSaveFailedAlert"));
    failed.exec();
}

} // namespace

void HtmlExportAlert::show()
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Error"), QMessageBox::Ok);
    alert.setInformativeText(QStringLiteral("Unable to write HTML content."));
    alert.exec();
}

void HtmlExportAlert::showUnopened(const QString& path)
{
    QMessageBox alert(QMessageBox::Information, QString(), text("HtmlExportUnopenedKey"), QMessageBox::Ok);
    alert.setObjectName(QStringLiteral("HtmlPageUnopenedAlert"));
    alert.setInformativeText(path);
    alert.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* saveAs = alert.addButton(text("HtmlExportSaveAsKey"), QMessageBox::ActionRole);
    saveAs->setObjectName(QStringLiteral("SaveAs"));
    // An added button could otherwise become the default; with OK chosen, Enter dismisses the
    // alert and doesn't open the save chooser.
    alert.setDefaultButton(QMessageBox::Ok);
    alert.exec();
    // The button belongs to `alert`, so the pointers are compared while the alert still exists. OK
    // or Escape gives another button and nothing is copied.
    if (alert.clickedButton() == saveAs)
        saveCopy(path);
}

void HtmlExportAlert::openInBrowser(const QString& path)
{
    // fromLocalFile() keeps characters such as '#' as part of the file name; parsed as a plain
    // URL, "a#b.html" would lose "#b.html" to the fragment.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    static const Logger logger{"HtmlPlaylist"};
    logger.error("No program opens the exported page: %@", {path});
    showUnopened(path);
}

} // namespace kavio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/HtmlExportAlert.h"

#include <QMessageBox>

namespace kavio {

void HtmlExportAlert::show()
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Error"), QMessageBox::Ok);
    alert.setInformativeText(QStringLiteral("Unable to write HTML content."));
    alert.exec();
}

} // namespace kavio

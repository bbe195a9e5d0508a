#pragma once

#include "classicskin/EmbedWindow.h"

namespace kavio {

// The framed window showing the media library. Main thread only.
class MLWindow : public EmbedWindow {
    Q_OBJECT
public:
    // The identifier its saved place and state are filed under.
    static inline const QString kIdentifier = QStringLiteral("CCCAAF15-D8B1-4EBA-8F0F-EFE09902958E");

    using EmbedWindow::EmbedWindow;

    QString windowIdentifier() const override { return kIdentifier; }
};

} // namespace kavio

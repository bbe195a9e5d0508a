// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutPanel.h"

#include "platform/StringTable.h"

namespace kavio {

// Wraps one AboutView in a modal panel of the same fixed size and starts it. setupLayers() has to
// run before the first paint, which indexes the colours it fills in.
AboutPanel::AboutPanel(QStringList credits, AboutView::Timing timing)
    : ModalPanel()
    , aboutView_(new AboutView(std::move(credits), timing))
{
    setWindowTitle(StringTable::text(StringTable::main, QStringLiteral("about.title")));
    aboutView_->setFixedSize(800, 600);
    setContentView(aboutView_);
    setFixedSize(800, 600);
    aboutView_->setupLayers();
    aboutView_->startAnimations();
}

AboutPanel::~AboutPanel() = default;

} // namespace kavio

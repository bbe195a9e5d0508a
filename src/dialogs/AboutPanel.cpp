#include "dialogs/AboutPanel.h"

#include "platform/StringTable.h"

#include <QVBoxLayout>

namespace kavio {

AboutPanel::AboutPanel(QStringList credits, AboutView::Timing timing)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , aboutView_(new AboutView(std::move(credits), timing))
{
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(StringTable::text(StringTable::main, QStringLiteral("about.title")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(aboutView_);
    aboutView_->setFixedSize(800, 600);
    setFixedSize(800, 600);
    aboutView_->setupLayers();
    aboutView_->startAnimations();
}

AboutPanel::~AboutPanel() = default;

} // namespace kavio

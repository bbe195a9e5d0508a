#include "dialogs/SkinTabView.h"

#include "platform/StringTable.h"

#include "ui_SkinTabView.h"

namespace kavio {

namespace {

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

} // namespace

SkinTabView::SkinTabView(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::SkinTabView>())
{
    ui_->setupUi(this);
    ui_->uninstallButton->setText(text("preferences.tab.skins.uninstall"));
    ui_->installSkinsButton->setText(text("preferences.tab.skins.install"));
}

SkinTabView::~SkinTabView() = default;

QPushButton* SkinTabView::uninstallButton() const { return ui_->uninstallButton; }
QPlainTextEdit* SkinTabView::skinDescriptionTextView() const { return ui_->skinDescriptionTextView; }
QListWidget* SkinTabView::skinsTableView() const { return ui_->skinsTableView; }
QPushButton* SkinTabView::installSkinsButton() const { return ui_->installSkinsButton; }

} // namespace kavio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLComingSoonView.h"

#include "platform/StringTable.h"
#include "skin/MLMapper.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kavio {

// Shows one looked-up text centred by a layout. Only the background is painted by the view itself:
// setStyle stores the style and requests a repaint, which paintEvent fills.
MLComingSoonView::MLComingSoonView()
    : style_(MLMapper::builtInStyle())
    , label_(new QLabel(StringTable::text(StringTable::mediaLibrary, QStringLiteral("ML.ComingSoon"))))
{
    // Plain text keeps Qt from reading markup in the looked-up string.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_, 0, Qt::AlignCenter);
}

void MLComingSoonView::setStyle(const MLStyle& style)
{
    style_ = style;
    update();
}

void MLComingSoonView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), style_.backgroundColor);
}

} // namespace kavio

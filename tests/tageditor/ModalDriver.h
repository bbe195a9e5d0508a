// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kavio::test {

// Runs `action` on the next application-modal window that opens (a panel or
// an alert run with exec()), from inside its modal loop. The timer ticks in
// the event loop only; it gives up after `maxTicks` ticks.
inline void onNextModal(std::function<void(QWidget*)> action, QWidget* besides = nullptr, int maxTicks = 2000)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, besides, maxTicks, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != besides) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (++*ticks > maxTicks) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace kavio::test

#pragma once

#include <QObject>

namespace kavio {

// The "sharedValueChanged" notification: posted when a timer's mode was
// switched, so every timer of every window reads the mode again. Delivered
// at once on the main thread.
class SharedValueNotifier : public QObject {
    Q_OBJECT
public:
    static SharedValueNotifier& instance();
    static void post() { emit instance().sharedValueChanged(); }

signals:
    void sharedValueChanged();

private:
    SharedValueNotifier() = default;
};

} // namespace kavio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavio {

class ProgressPanel;

// The library's small UI services: the import progress panel and the
// playlist-name question.
//
// Threads: showProgress and hideProgress may be called from any thread; they
// return at once and take effect on the main thread in the order they were
// made (so a hide made before its show has taken effect still closes the
// panel, and a panel never stays open after the hide). askName runs on the
// main thread. Nothing fails.
class MLUICommon {
public:
    MLUICommon();
    ~MLUICommon();
    MLUICommon(const MLUICommon&) = delete;
    MLUICommon& operator=(const MLUICommon&) = delete;

    // Shows the progress panel modally, with `cancelAction` run when the
    // user presses its Cancel. Ignored (with its action) while a panel is
    // shown.
    void showProgress(std::function<void()> cancelAction);
    // Closes the shown panel, if any, and forgets it.
    void hideProgress();
    // The panel shown now (main thread; for tests).
    ProgressPanel* progressPanel() const;

    // Asks for a name: the text entered (possibly empty) or none when the
    // user cancelled.
    std::optional<QString> askName(const QString& title, const QString& initialName) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kavio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/Window.h"
#include "playback/State.h"
#include "skin/PlayState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

namespace kavio {

class ClassicSkinPlugin;
class CoreApiService;
class Playlist;

// The base of the classic skin's window controllers: each binds the views
// of one window (or of the framed windows) to the host interface and the
// play queue. A controller belongs to the plug-in, which owns the windows,
// the window records and the display tick, and reaches the other windows'
// controllers through it.
//
// Main thread only.
class WindowController : public QObject {
    Q_OBJECT
public:
    WindowController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue);

    // The window's content view when it is of the form T.
    template <typename T>
    static T* viewOf(const Window* window)
    {
        return window ? qobject_cast<T*>(window->contentView()) : nullptr;
    }

    // The host's playback state as the skinned views show it.
    static PlayState playState(const State& state);
    // A position or length in whole seconds; none for none or a non-finite one.
    static std::optional<long long> wholeSeconds(std::optional<double> seconds);

protected:
    // A closure for a control that calls `method` on `self` with the
    // control's arguments. Controls and closures hold the controller
    // weakly: once it is gone they do nothing.
    template <typename C, typename M>
    static auto bind(C* self, M method)
    {
        return [weak = QPointer<C>(self), method](auto&&... args) {
            if (weak)
                std::invoke(method, weak.data(), std::forward<decltype(args)>(args)...);
        };
    }

    ClassicSkinPlugin& plugin_;
    CoreApiService& host_;
    Playlist& queue_;
};

} // namespace kavio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

class Skin;

// A skinned widget that takes its sprites, colours and fonts from a loaded
// skin and redraws. Main thread; loading never fails (a missing sheet leaves
// the widget drawing nothing of it).
class Skinnable {
public:
    virtual ~Skinnable() = default;
    virtual void loadSkin(const Skin& skin) = 0;
};

} // namespace kavio

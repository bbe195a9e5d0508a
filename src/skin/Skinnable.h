#pragma once

namespace kavio {

// A skinned widget that reloads its sprites, colours and fonts from the
// current skin and redraws. Main thread; loading never fails (a missing
// sheet leaves the widget drawing nothing of it).
class Skinnable {
public:
    virtual ~Skinnable() = default;
    virtual void loadSkin() = 0;
};

} // namespace kavio

#include "skin/VolumeShadedCell.h"

#include "skin/SkinImages.h"

namespace kavio {

void VolumeShadedCell::reloadSkin() { cutKnobs(skinImage(QStringLiteral("EQ_EX")), 1, 30); }

} // namespace kavio

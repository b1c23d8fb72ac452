// The fixed-pitch font of the script pages, the grids and the name boxes: the system's
// own fixed font at the pixel size the window was laid out for.
#pragma once

#include <QFont>
#include <QFontDatabase>

namespace quav::ui {

inline QFont fixedFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace quav::ui

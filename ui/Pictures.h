// The pictures of the window: the buttons' glyphs and the program's icon.
#pragma once

#include <QIcon>

namespace tabledoc::ui {

enum class Picture
{
    Open,
    Clear,
    Save,
    Exit,
    SaveWorkArea,
    Load,
    Update,
    Describe,
};

/// A 16-pixel glyph with an image for the enabled and one for the disabled look.
QIcon buttonPicture(Picture picture);

/// The program's icon, from the PNG renderings of ui/icons/tabledoc.svg.
QIcon programIcon();

} // namespace tabledoc::ui

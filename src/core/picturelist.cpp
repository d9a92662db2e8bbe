#include "core/picturelist.h"

#include "core/button.h"
#include "core/pictures.h"
#include "core/screens.h"

#include <QIcon>
#include <QImage>
#include <memory>

std::vector<ArtRecipe> Art_RecordScreens()
{
    std::vector<ArtRecipe> recipes;
    Art_Record(&recipes);
    for (int id = 0; id < int(ScreenId::Count); ++id) {
        const std::unique_ptr<QWidget> screen(Screen_Make(ScreenId(id)));
        // A button's panel is asked for when the button paints: as the
        // screen shows it, and as it shows during a round.
        for (PictureButton* button : screen->findChildren<PictureButton*>()) {
            const bool enabled = button->isEnabled();
            for (bool on : {true, false}) {
                button->setEnabled(on);
                QImage canvas(button->size(), QImage::Format_ARGB32_Premultiplied);
                button->render(&canvas);
            }
            button->setEnabled(enabled);
        }
    }
    const QIcon icon = Art_AppIcon();
    for (int side : Art_IconSides)
        icon.pixmap(QSize(side, side));
    Art_Record(nullptr);
    return recipes;
}

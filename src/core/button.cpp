#include "core/button.h"

#include "core/pictures.h"
#include "core/stored.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled())
            animateClick();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

PictureButton* Art_Button(QWidget* parent, const QString& caption, const QString& glyph, QColor accent, QSize size,
                          QSize icon)
{
    auto* button = new PictureButton(parent);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QIcon picture(Art_Glyph(glyph, icon, accent));
    // A disabled button shows its picture greyed by the style.
    button->setIcon(picture);
    button->setIconSize(icon);
    button->setFixedSize(size);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(glyph);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(false);
    return button;
}

bool Art_DrawStoredPanel(QPainter* painter, const QStyleOption& option, const QStyle* base)
{
    // The style draws a panel into a picture of its own and lays that down,
    // unless the painter turns or shears; a stored picture laid down the same
    // way gives the same pixels.
    if (!painter || !painter->device() || !base || option.rect.isEmpty()
        || painter->deviceTransform().type() > QTransform::TxScale)
        return false;
    // What the panel's look depends on: its size, whether it is enabled,
    // pressed, checked, raised only under the pointer, under the pointer or
    // focused from the keyboard, and the colours of its ground, face and
    // highlight.
    const QStyle::State shown = option.state
        & (QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_On | QStyle::State_AutoRaise
           | QStyle::State_MouseOver);
    const bool keyboardFocus =
        (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
    const auto colour = [&](QPalette::ColorRole role) {
        const QBrush& brush = option.palette.brush(role);
        const QString pattern = brush.style() == Qt::SolidPattern ? QString() : QStringLiteral("~");
        return brush.color().name(QColor::HexArgb) + pattern;
    };
    const QString key = QStringLiteral("panel ") + Art_SizeKey(option.rect.size())
        + QStringLiteral(" %1%2 ").arg(int(shown), 0, 16).arg(QChar(keyboardFocus ? u'f' : u'-'))
        + colour(QPalette::Window) + u' ' + colour(QPalette::Button) + u' ' + colour(QPalette::Highlight)
        + (option.direction == Qt::RightToLeft ? QStringLiteral(" rtl") : QString());
    ArtRecipe recipe{key, option.rect.size(), true, {}};
    if (Art_Recording()) {
        QStyleOption alone(option);
        alone.rect = QRect(QPoint(), option.rect.size());
        recipe.draw = [alone, base = QPointer<const QStyle>(base)](QPainter& p) {
            if (base)
                base->drawPrimitive(QStyle::PE_PanelButtonTool, &alone, &p, nullptr);
        };
    }
    const QPixmap stored = Art_Stored(recipe, painter->device()->devicePixelRatio());
    if (stored.isNull())
        return false;
    painter->drawPixmap(option.rect.topLeft(), stored);
    return true;
}

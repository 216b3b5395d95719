/*
 * Carries the look to QML as two value types, one of colours and measures and one of text sizes,
 * handed out by a singleton. The colours are filled in by appTheme(), while measures and text
 * sizes get their values where they are declared. The singleton takes its palette once, when it is
 * built, and hands out copies. Its properties are constant, so a binding reads them without a
 * change signal to wait for.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The look of the client: its colour roles and the settings of the common components. Views
// take every colour from here, so a colour changes in one place and its contrast is checked.
struct AppTheme {
    // A gadget has properties without being a QObject, so it can be copied. CONSTANT means no
    // change signal: a value changed later would not reach bindings already made. A new role needs
    // a property here as well as its field, or QML reads it as undefined.
    Q_GADGET
    QML_VALUE_TYPE(appTheme)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest MEMBER surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface CONSTANT)
    Q_PROPERTY(QColor onInverseSurface MEMBER onInverseSurface CONSTANT)
    Q_PROPERTY(QColor viewBackground MEMBER viewBackground CONSTANT)
    Q_PROPERTY(QColor titleBarBackground MEMBER titleBarBackground CONSTANT)
    Q_PROPERTY(QColor titleBarForeground MEMBER titleBarForeground CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
    Q_PROPERTY(QColor listIcon MEMBER listIcon CONSTANT)
    Q_PROPERTY(QColor listText MEMBER listText CONSTANT)
    Q_PROPERTY(QColor listSecondaryText MEMBER listSecondaryText CONSTANT)
    Q_PROPERTY(QColor listHighlight MEMBER listHighlight CONSTANT)
    Q_PROPERTY(QColor filledButtonBackground MEMBER filledButtonBackground CONSTANT)
    Q_PROPERTY(QColor filledButtonText MEMBER filledButtonText CONSTANT)
    Q_PROPERTY(QColor textButtonText MEMBER textButtonText CONSTANT)
    Q_PROPERTY(QColor icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor textFieldFill MEMBER textFieldFill CONSTANT)
    Q_PROPERTY(QColor textFieldHint MEMBER textFieldHint CONSTANT)
    Q_PROPERTY(QColor textFieldBorder MEMBER textFieldBorder CONSTANT)
    Q_PROPERTY(QColor textFieldFocusedBorder MEMBER textFieldFocusedBorder CONSTANT)
    Q_PROPERTY(QColor noticeBackground MEMBER noticeBackground CONSTANT)
    Q_PROPERTY(QColor noticeText MEMBER noticeText CONSTANT)
    Q_PROPERTY(QColor progress MEMBER progress CONSTANT)
    Q_PROPERTY(QColor ownBubble MEMBER ownBubble CONSTANT)
    Q_PROPERTY(QColor onOwnBubble MEMBER onOwnBubble CONSTANT)
    Q_PROPERTY(QColor ownBubbleSecondaryText MEMBER ownBubbleSecondaryText CONSTANT)
    Q_PROPERTY(QColor incomingBubble MEMBER incomingBubble CONSTANT)
    Q_PROPERTY(QColor onIncomingBubble MEMBER onIncomingBubble CONSTANT)
    Q_PROPERTY(QColor incomingBubbleSecondaryText MEMBER incomingBubbleSecondaryText CONSTANT)
    Q_PROPERTY(QColor receiptRead MEMBER receiptRead CONSTANT)
    Q_PROPERTY(QColor avatarBackground MEMBER avatarBackground CONSTANT)
    Q_PROPERTY(QColor onAvatar MEMBER onAvatar CONSTANT)
    Q_PROPERTY(QColor avatarSwatchIcon MEMBER avatarSwatchIcon CONSTANT)
    Q_PROPERTY(QColor avatarSelectionGlow MEMBER avatarSelectionGlow CONSTANT)
    Q_PROPERTY(QColor ownerBadge MEMBER ownerBadge CONSTANT)
    Q_PROPERTY(QColor onOwnerBadge MEMBER onOwnerBadge CONSTANT)
    Q_PROPERTY(QColor recordingIndicator MEMBER recordingIndicator CONSTANT)
    Q_PROPERTY(QColor transparent MEMBER transparent CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(qreal cardBorderWidth MEMBER cardBorderWidth CONSTANT)
    Q_PROPERTY(qreal buttonRadius MEMBER buttonRadius CONSTANT)
    Q_PROPERTY(qreal textFieldRadius MEMBER textFieldRadius CONSTANT)
    Q_PROPERTY(qreal textFieldBorderWidth MEMBER textFieldBorderWidth CONSTANT)
    Q_PROPERTY(qreal textFieldFocusedBorderWidth MEMBER textFieldFocusedBorderWidth CONSTANT)

public:
    // A QColor left unset is invalid, so a colour added here needs a line in appTheme() too. The
    // `on` colours go over the role they name: a filled button is primary with onPrimary text.
    QColor primary, onPrimary, secondary, onSecondary, error, surface, onSurface;
    QColor surfaceContainerHighest, onSurfaceVariant, outline, scrim;
    QColor inverseSurface, onInverseSurface;

    // The title bar follows surface and onSurface; the view background is a darker literal of its
    // own and does not.
    QColor viewBackground, titleBarBackground, titleBarForeground;
    QColor cardColor, cardBorder, divider;
    // Measures are set here because appTheme() fills in colours alone.
    qreal cardRadius = 14;
    qreal cardBorderWidth = 1;
    // listHighlight is translucent, to lie over another colour; the other three are opaque.
    QColor listIcon, listText, listSecondaryText, listHighlight;
    QColor filledButtonBackground, filledButtonText;
    qreal buttonRadius = 12;
    QColor textButtonText, icon;
    // The fill is the same colour as a card's, so on a card only the border sets a field apart.
    QColor textFieldFill, textFieldHint, textFieldBorder, textFieldFocusedBorder;
    qreal textFieldRadius = 12;
    qreal textFieldBorderWidth = 1;
    // Focus shows twice: the border turns from outline to primary and widens from 1 to 1.4, a
    // fraction that an int would cut to 1.
    qreal textFieldFocusedBorderWidth = 1.4;
    // A notice has a grey of its own, so changing inverseSurface does not reach it.
    QColor noticeBackground, noticeText;
    QColor progress;

    // Message bubbles: the user's own and everyone else's, each with its text and the fainter
    // text of its time row.
    QColor ownBubble, onOwnBubble, ownBubbleSecondaryText;
    // These follow the surface roles while the own bubble has literals, so a new
    // surfaceContainerHighest recolours one side only.
    QColor incomingBubble, onIncomingBubble, incomingBubbleSecondaryText;
    QColor receiptRead;

    QColor avatarBackground, onAvatar, avatarSwatchIcon, avatarSelectionGlow;
    QColor ownerBadge, onOwnerBadge;
    QColor recordingIndicator;
    // For a shape drawn only by its border.
    QColor transparent;
};

// The toolkit's type scale in pixels: views name a style ("titleMedium") instead of a size.
struct TypeScale {
    // Whole numbers, as a Qt font's pixel size is an int.
    Q_GADGET
    QML_VALUE_TYPE(typeScale)
    Q_PROPERTY(int headlineLarge MEMBER headlineLarge CONSTANT)
    Q_PROPERTY(int headlineMedium MEMBER headlineMedium CONSTANT)
    Q_PROPERTY(int headlineSmall MEMBER headlineSmall CONSTANT)
    Q_PROPERTY(int titleLarge MEMBER titleLarge CONSTANT)
    Q_PROPERTY(int titleMedium MEMBER titleMedium CONSTANT)
    Q_PROPERTY(int titleSmall MEMBER titleSmall CONSTANT)
    Q_PROPERTY(int bodyLarge MEMBER bodyLarge CONSTANT)
    Q_PROPERTY(int bodyMedium MEMBER bodyMedium CONSTANT)
    Q_PROPERTY(int bodySmall MEMBER bodySmall CONSTANT)
    Q_PROPERTY(int labelLarge MEMBER labelLarge CONSTANT)
    Q_PROPERTY(int labelMedium MEMBER labelMedium CONSTANT)
    Q_PROPERTY(int labelSmall MEMBER labelSmall CONSTANT)

public:
    // Sizes repeat across groups: titleMedium and bodyLarge are both 16, so a size alone does not
    // tell the style.
    int headlineLarge = 32;
    int headlineMedium = 28;
    int headlineSmall = 24;
    int titleLarge = 22;
    int titleMedium = 16;
    int titleSmall = 14;
    int bodyLarge = 16;
    int bodyMedium = 14;
    int bodySmall = 12;
    int labelLarge = 14;
    int labelMedium = 12;
    int labelSmall = 11;
};

// Builds a new palette on each call; Theme calls it once and keeps the result.
AppTheme appTheme();

// The theme for QML. There is one look, dark, whatever the platform's brightness.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppTheme current READ current CONSTANT)
    Q_PROPERTY(TypeScale type READ type CONSTANT)
    Q_PROPERTY(int changeAnimationMs READ changeAnimationMs CONSTANT)

public:
    // With the parent defaulted, the QML engine can build the singleton by itself.
    explicit Theme(QObject *parent = nullptr);

    // Returns a copy, so changing the result leaves the theme as it is.
    AppTheme current() const { return m_current; }
    // `{}` takes each size from its default above, so nothing needs storing.
    static TypeScale type() { return {}; }
    static int changeAnimationMs() { return 200; }

private:
    // Set in the constructor and not written again, as CONSTANT on `current` promises.
    AppTheme m_current;
};

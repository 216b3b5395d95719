#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One complete look: the colour scheme and the settings of the common components.
struct AppTheme {
    Q_GADGET
    QML_VALUE_TYPE(appTheme)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest MEMBER surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor shadow MEMBER shadow CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface CONSTANT)
    Q_PROPERTY(QColor onInverseSurface MEMBER onInverseSurface CONSTANT)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary CONSTANT)
    Q_PROPERTY(QColor viewBackground MEMBER viewBackground CONSTANT)
    Q_PROPERTY(QColor titleBarBackground MEMBER titleBarBackground CONSTANT)
    Q_PROPERTY(QColor titleBarForeground MEMBER titleBarForeground CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(qreal cardBorderWidth MEMBER cardBorderWidth CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
    Q_PROPERTY(QColor listIcon MEMBER listIcon CONSTANT)
    Q_PROPERTY(QColor listText MEMBER listText CONSTANT)
    Q_PROPERTY(QColor listSecondaryText MEMBER listSecondaryText CONSTANT)
    Q_PROPERTY(QColor filledButtonBackground MEMBER filledButtonBackground CONSTANT)
    Q_PROPERTY(QColor filledButtonText MEMBER filledButtonText CONSTANT)
    Q_PROPERTY(qreal buttonRadius MEMBER buttonRadius CONSTANT)
    Q_PROPERTY(QColor textButtonText MEMBER textButtonText CONSTANT)
    Q_PROPERTY(QColor icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool textFieldFilled MEMBER textFieldFilled CONSTANT)
    Q_PROPERTY(QColor textFieldFill MEMBER textFieldFill CONSTANT)
    Q_PROPERTY(QColor textFieldHint MEMBER textFieldHint CONSTANT)
    Q_PROPERTY(qreal textFieldRadius MEMBER textFieldRadius CONSTANT)
    Q_PROPERTY(QColor textFieldBorder MEMBER textFieldBorder CONSTANT)
    Q_PROPERTY(qreal textFieldBorderWidth MEMBER textFieldBorderWidth CONSTANT)
    Q_PROPERTY(QColor textFieldFocusedBorder MEMBER textFieldFocusedBorder CONSTANT)
    Q_PROPERTY(qreal textFieldFocusedBorderWidth MEMBER textFieldFocusedBorderWidth CONSTANT)
    Q_PROPERTY(QColor noticeBackground MEMBER noticeBackground CONSTANT)
    Q_PROPERTY(QColor noticeText MEMBER noticeText CONSTANT)
    Q_PROPERTY(bool noticeFloating MEMBER noticeFloating CONSTANT)
    Q_PROPERTY(QColor progress MEMBER progress CONSTANT)

public:
    bool dark = false;
    QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface;
    QColor surfaceContainerHighest, onSurfaceVariant, outline, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary;

    QColor viewBackground, titleBarBackground, titleBarForeground;
    QColor cardColor;
    qreal cardRadius = 14;
    qreal cardBorderWidth = 1;
    QColor cardBorder, divider;
    QColor listIcon, listText, listSecondaryText;
    QColor filledButtonBackground, filledButtonText;
    qreal buttonRadius = 12;
    QColor textButtonText, icon;
    // Where the light theme leaves text fields and notices to the toolkit, these hold the
    // values the toolkit would use, so views read one source either way.
    bool textFieldFilled = false;
    QColor textFieldFill, textFieldHint;
    qreal textFieldRadius = 4;
    QColor textFieldBorder;
    qreal textFieldBorderWidth = 1;
    QColor textFieldFocusedBorder;
    qreal textFieldFocusedBorderWidth = 2;
    QColor noticeBackground, noticeText;
    bool noticeFloating = false;
    QColor progress;
};

// The toolkit's type scale in pixels: views name a style ("titleMedium") instead of a size.
struct TypeScale {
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

AppTheme appThemeLight();
AppTheme appThemeDark();

// The theme in force for QML. The dark theme is shown whatever the platform's brightness; the
// light one is supplied but never shown.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppTheme light READ light CONSTANT)
    Q_PROPERTY(AppTheme dark READ dark CONSTANT)
    Q_PROPERTY(AppTheme current READ current CONSTANT)
    Q_PROPERTY(TypeScale type READ type CONSTANT)
    Q_PROPERTY(int changeAnimationMs READ changeAnimationMs CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    AppTheme light() const { return m_light; }
    AppTheme dark() const { return m_dark; }
    AppTheme current() const { return m_dark; }
    static TypeScale type() { return {}; }
    static int changeAnimationMs() { return 200; }

private:
    AppTheme m_light;
    AppTheme m_dark;
};

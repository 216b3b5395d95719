#include "core/theme.h"

namespace {
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}
} // namespace

AppTheme appThemeLight() {
    AppTheme t;
    t.dark = false;
    t.primary = argb(0xFF546E7A);
    t.onPrimary = argb(0xFFFFFFFF);
    t.secondary = argb(0xFF78909C);
    t.onSecondary = argb(0xFFFFFFFF);
    t.error = argb(0xFFD32F2F);
    t.onError = argb(0xFFFFFFFF);
    t.surface = argb(0xFFFFFFFF);
    t.onSurface = argb(0xFF212121);
    t.surfaceContainerHighest = argb(0xFFE3E5E8);
    t.onSurfaceVariant = argb(0xFF757575);
    t.outline = argb(0xFFBDBDBD);
    t.shadow = argb(0x33000000);
    t.scrim = argb(0xFF000000);
    t.inverseSurface = argb(0xFF212121);
    t.onInverseSurface = argb(0xFFFFFFFF);
    t.inversePrimary = argb(0xFF90A4AE);

    t.viewBackground = argb(0xFFF1F2F4);
    t.titleBarBackground = argb(0xFFFFFFFF);
    t.titleBarForeground = argb(0xFF212121);
    t.cardColor = argb(0xFFFFFFFF);
    t.cardBorder = argb(0xFFE0E0E0);
    t.divider = argb(0xFFE0E0E0);
    t.listIcon = argb(0xFF616161);
    t.listText = argb(0xFF212121);
    t.listSecondaryText = argb(0xFF757575);
    t.filledButtonBackground = argb(0xFF546E7A);
    t.filledButtonText = argb(0xFFFFFFFF);
    t.textButtonText = argb(0xFF546E7A);
    t.icon = argb(0xFF616161);

    t.textFieldFilled = false;
    t.textFieldFill = argb(0x00000000);
    t.textFieldHint = t.onSurfaceVariant;
    t.textFieldRadius = 4;
    t.textFieldBorder = t.outline;
    t.textFieldBorderWidth = 1;
    t.textFieldFocusedBorder = t.primary;
    t.textFieldFocusedBorderWidth = 2;
    t.noticeBackground = t.inverseSurface;
    t.noticeText = t.onInverseSurface;
    t.noticeFloating = false;
    t.progress = t.primary;
    return t;
}

AppTheme appThemeDark() {
    AppTheme t;
    t.dark = true;
    t.primary = argb(0xFF90A4AE);
    t.onPrimary = argb(0xFF111418);
    t.secondary = argb(0xFF546E7A);
    t.onSecondary = argb(0xFFFFFFFF);
    t.error = argb(0xFFEF9A9A);
    t.onError = argb(0xFF262B31);
    t.surface = argb(0xFF1B1F24);
    t.onSurface = argb(0xFFE8EAED);
    t.surfaceContainerHighest = argb(0xFF262B31);
    t.onSurfaceVariant = argb(0xFF9AA0A6);
    t.outline = argb(0xFF343A41);
    t.shadow = argb(0xFF000000);
    t.scrim = argb(0xFF000000);
    t.inverseSurface = argb(0xFFE8EAED);
    t.onInverseSurface = argb(0xFF111418);
    t.inversePrimary = argb(0xFF90A4AE);

    t.viewBackground = argb(0xFF111418);
    t.titleBarBackground = argb(0xFF1B1F24);
    t.titleBarForeground = argb(0xFFE8EAED);
    t.cardColor = argb(0xFF262B31);
    t.cardBorder = argb(0xFF343A41);
    t.divider = argb(0xFF343A41);
    t.listIcon = argb(0xFF9AA0A6);
    t.listText = argb(0xFFE8EAED);
    t.listSecondaryText = argb(0xFF9AA0A6);
    t.filledButtonBackground = argb(0xFF90A4AE);
    t.filledButtonText = argb(0xFF111418);
    t.textButtonText = argb(0xFF90A4AE);
    t.icon = argb(0xFFE8EAED);

    t.textFieldFilled = true;
    t.textFieldFill = argb(0xFF262B31);
    t.textFieldHint = argb(0xFF9AA0A6);
    t.textFieldRadius = 12;
    t.textFieldBorder = argb(0xFF343A41);
    t.textFieldBorderWidth = 1;
    t.textFieldFocusedBorder = argb(0xFF90A4AE);
    t.textFieldFocusedBorderWidth = 1.4;
    t.noticeBackground = argb(0xFF333A41);
    t.noticeText = argb(0xFFE8EAED);
    t.noticeFloating = true;
    t.progress = argb(0xFF90A4AE);
    return t;
}

Theme::Theme(QObject *parent) : QObject(parent), m_light(appThemeLight()), m_dark(appThemeDark()) {}

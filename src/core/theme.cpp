/*
 * Fills the client's one palette: base roles get literal colours and many of the specific roles
 * copy them, so a changed base colour carries over. The copies are made as the lines run, so a
 * base role must be set before the lines that read it.
 */
#include "core/theme.h"

namespace {
// The top byte is the alpha, which fromRgba keeps and fromRgb would replace with full opacity:
// 0x80000000 is black at 128 of 255.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}
} // namespace

AppTheme appTheme() {
    AppTheme t;
    t.primary = argb(0xFF90A4AE);
    t.onPrimary = argb(0xFF111418);
    t.secondary = argb(0xFF546E7A);
    t.onSecondary = argb(0xFFFFFFFF);
    t.error = argb(0xFFEF9A9A);
    t.surface = argb(0xFF1B1F24);
    t.onSurface = argb(0xFFE8EAED);
    t.surfaceContainerHighest = argb(0xFF262B31);
    t.onSurfaceVariant = argb(0xFF9AA0A6);
    t.outline = argb(0xFF343A41);
    // Half-dark, over the view behind a modal dialog or sheet.
    t.scrim = argb(0x80000000);
    t.inverseSurface = argb(0xFFE8EAED);
    t.onInverseSurface = argb(0xFF111418);

    t.viewBackground = argb(0xFF111418);
    t.titleBarBackground = t.surface;
    t.titleBarForeground = t.onSurface;
    t.cardColor = t.surfaceContainerHighest;
    t.cardBorder = t.outline;
    t.divider = t.outline;
    t.listIcon = t.onSurfaceVariant;
    t.listText = t.onSurface;
    t.listSecondaryText = t.onSurfaceVariant;
    // White at 31 of 255, about 12%, so it lightens whatever lies under it.
    t.listHighlight = argb(0x1FFFFFFF);
    t.filledButtonBackground = t.primary;
    t.filledButtonText = t.onPrimary;
    t.textButtonText = t.primary;
    t.icon = t.onSurface;

    t.textFieldFill = t.surfaceContainerHighest;
    t.textFieldHint = t.onSurfaceVariant;
    t.textFieldBorder = t.outline;
    t.textFieldFocusedBorder = t.primary;
    t.noticeBackground = argb(0xFF333A41);
    t.noticeText = t.onSurface;
    t.progress = t.primary;

    t.ownBubble = argb(0xFF37474F);
    t.onOwnBubble = argb(0xFFFFFFFF);
    // White at 80%: the bubble's own colour shows through.
    t.ownBubbleSecondaryText = argb(0xCCFFFFFF);
    t.incomingBubble = t.surfaceContainerHighest;
    t.onIncomingBubble = t.onSurface;
    t.incomingBubbleSecondaryText = t.onSurfaceVariant;
    t.receiptRead = argb(0xFF40C4FF);

    t.avatarBackground = argb(0xFFCFD8DC);
    t.onAvatar = argb(0xFF37474F);
    t.avatarSwatchIcon = argb(0xFFFFFFFF);
    t.avatarSelectionGlow = argb(0xFF2AABEE);
    // The amber of onOwnerBadge at about 16%; change both to keep one hue.
    t.ownerBadge = argb(0x29FFC107);
    t.onOwnerBadge = argb(0xFFFFC107);
    t.recordingIndicator = argb(0xFFFF5252);
    t.transparent = argb(0x00000000);
    return t;
}

Theme::Theme(QObject *parent) : QObject(parent), m_current(appTheme()) {}

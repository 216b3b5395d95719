/*
 * Holds the input of the profile setup form and, on save, checks it and sends it through the
 * authentication notifier before moving to the conversations. The setters report changes to the
 * view and clear the message of the field being edited. Saving works on cleaned copies of the
 * texts, so the fields keep what was typed.
 */
#include "features/profile/profile_setup_view_model.h"

#include "core/locations.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"

#include <QRegularExpression>

// A colour's position is its avatar index, so a new order would give indexes already stored
// another colour.
const std::array<QColor, 6> &avatarPalette() {
    static const std::array<QColor, 6> colours{
        QColor::fromRgba(0xFF2AABEE), QColor::fromRgba(0xFF7C4DFF), QColor::fromRgba(0xFFFF6D6D),
        QColor::fromRgba(0xFF00C853), QColor::fromRgba(0xFFFFB300), QColor::fromRgba(0xFFE91E63)};
    return colours;
}

ProfileSetupViewModel::ProfileSetupViewModel(AuthNotifier &auth, Router &router, QObject *parent)
    : QObject(parent), m_auth(&auth), m_router(&router),
      m_username(auth.state().username.value_or(QString())) {}

QVariantList ProfileSetupViewModel::palette() {
    QVariantList colours;
    for (const auto &colour : avatarPalette())
        colours.append(colour);
    return colours;
}

// Accepts 0 to 5 with the present six colours; any other index is ignored and the choice stays as
// it was.
void ProfileSetupViewModel::setAvatarIndex(int index) {
    if (index < 0 || index >= static_cast<int>(avatarPalette().size()))
        return;
    setIfChanged(this, m_avatarIndex, index, &ProfileSetupViewModel::avatarIndexChanged);
}

void ProfileSetupViewModel::setDisplayName(const QString &name) {
    if (setIfChanged(this, m_displayName, name, &ProfileSetupViewModel::displayNameChanged))
        setNameError({});
}

void ProfileSetupViewModel::setUsername(const QString &username) {
    if (setIfChanged(this, m_username, username, &ProfileSetupViewModel::usernameChanged))
        setUsernameError({});
}

void ProfileSetupViewModel::save() {
    if (m_saving || !m_auth)
        return;
    // One letter plus 3 to 29 further characters gives the 4 to 30 the message speaks of.
    static const QRegularExpression usernamePattern(QStringLiteral("^[a-zA-Z][a-zA-Z0-9_]{3,29}$"));
    const auto displayName = m_displayName.trimmed();
    // The "@" before the field is only drawn; one typed by the user is dropped here.
    auto username = m_username.trimmed();
    // Only the first "@" goes: "@anna" becomes "anna", while "@@anna" keeps one and fails the
    // pattern.
    if (const auto at = username.indexOf(QLatin1Char('@')); at >= 0)
        username.remove(at, 1);

    // Remembered instead of returning at once, so that one press can mark both fields.
    const bool nameOk = !displayName.isEmpty();
    if (!nameOk)
        setNameError(tr("Display name is required"));
    if (!usernamePattern.match(username).hasMatch()) {
        setUsernameError(tr("Username must start with a letter (4-30 chars: a-z, 0-9, _)"));
        return;
    }
    if (!nameOk)
        return;
    startBusyAction(this, &ProfileSetupViewModel::setSaving,
                    [this, displayName, username]() -> QCoro::Task<void> {
                        // The view model may be deleted during the request, so members are read
                        // afterwards only if this pointer still holds. When completeProfile
                        // throws, the move to the conversations is not reached.
                        QPointer self(this);
                        co_await m_auth->completeProfile(m_avatarIndex, displayName, username);
                        if (self && m_router)
                            m_router->go(location::chats);
                    });
}

void ProfileSetupViewModel::setNameError(const QString &error) {
    setIfChanged(this, m_nameError, error, &ProfileSetupViewModel::nameErrorChanged);
}

void ProfileSetupViewModel::setUsernameError(const QString &error) {
    setIfChanged(this, m_usernameError, error, &ProfileSetupViewModel::usernameErrorChanged);
}

void ProfileSetupViewModel::setSaving(bool saving) {
    setIfChanged(this, m_saving, saving, &ProfileSetupViewModel::savingChanged);
}
